# Installs a downloaded Tessaly POS release in place of the running program.
# Started by the program with the package, its expected SHA-256, the install folder, the new version and the
# program's process id. It writes "update.log" next to itself: "Pemasang siap." once it has taken the installation
# over, or a line with "GAGAL:" when it refuses the package. After the program has ended it keeps the previous files
# for recovery, copies the new ones in, writes last-update-status.json beside the install folder and starts the
# program again.
param(
    [Parameter(Mandatory = $true)][string]$ZipPath,
    [Parameter(Mandatory = $true)][string]$ExpectedHash,
    [Parameter(Mandatory = $true)][string]$InstallDir,
    [Parameter(Mandatory = $true)][string]$NewVersion,
    [Parameter(Mandatory = $true)][int]$OldPid
)

$ErrorActionPreference = 'Stop'
$utf8 = New-Object System.Text.UTF8Encoding($false)
$logPath = Join-Path $PSScriptRoot 'update.log'
$installParent = Split-Path -Parent $InstallDir
$outcomePath = Join-Path $installParent 'last-update-status.json'
$programName = 'tessaly_pos.exe'

function Write-Log([string]$line) {
    $stamp = (Get-Date).ToString('yyyy-MM-dd HH:mm:ss')
    [System.IO.File]::AppendAllText($logPath, "$stamp $line`r`n", $utf8)
}

function Write-Outcome([bool]$success, [string]$message) {
    $json = @{ success = $success; message = $message } | ConvertTo-Json -Compress
    [System.IO.File]::WriteAllText($outcomePath, $json, $utf8)
}

function Refuse([string]$reason) {
    Write-Log "GAGAL: $reason"
    exit 1
}

# The package is opened so that no other process can change it, hashed, and unpacked from that same open file:
# what is installed is exactly what was hashed.
Add-Type -AssemblyName System.IO.Compression
$expected = $ExpectedHash.Trim().ToLowerInvariant()
$extractDir = Join-Path $PSScriptRoot 'package'
try {
    $stream = [System.IO.File]::Open($ZipPath, [System.IO.FileMode]::Open, [System.IO.FileAccess]::Read,
        [System.IO.FileShare]::Read)
} catch {
    Refuse "paket tidak dapat dibuka: $($_.Exception.Message)"
}
try {
    $sha = [System.Security.Cryptography.SHA256]::Create()
    $actual = -join ($sha.ComputeHash($stream) | ForEach-Object { $_.ToString('x2') })
    if ($actual -ne $expected) {
        Refuse "checksum paket tidak cocok ($actual)."
    }
    $stream.Position = 0
    if (Test-Path -LiteralPath $extractDir) {
        Remove-Item -LiteralPath $extractDir -Recurse -Force
    }
    $root = [System.IO.Directory]::CreateDirectory($extractDir).FullName.TrimEnd('\') + '\'
    $archive = New-Object System.IO.Compression.ZipArchive($stream, [System.IO.Compression.ZipArchiveMode]::Read, $true)
    foreach ($entry in $archive.Entries) {
        $target = [System.IO.Path]::GetFullPath((Join-Path $root $entry.FullName))
        if (-not $target.StartsWith($root, [System.StringComparison]::OrdinalIgnoreCase)) {
            Refuse "paket berisi jalur di luar folder pemasangan: $($entry.FullName)"
        }
        if ($entry.FullName.EndsWith('/') -or $entry.FullName.EndsWith('\')) {
            [System.IO.Directory]::CreateDirectory($target) | Out-Null
            continue
        }
        [System.IO.Directory]::CreateDirectory((Split-Path -Parent $target)) | Out-Null
        $source = $entry.Open()
        $output = [System.IO.File]::Open($target, [System.IO.FileMode]::CreateNew)
        try { $source.CopyTo($output) } finally { $output.Dispose(); $source.Dispose() }
    }
    $archive.Dispose()
} catch {
    Refuse "paket tidak dapat dibaca: $($_.Exception.Message)"
} finally {
    $stream.Dispose()
}

$newProgram = Join-Path $extractDir $programName
if (-not (Test-Path -LiteralPath $newProgram)) {
    Refuse "paket tidak berisi $programName."
}

# A signed program is only replaced by a program signed by the same signer.
$current = Get-AuthenticodeSignature -LiteralPath (Join-Path $InstallDir $programName)
if ($current.Status -eq 'Valid') {
    $candidate = Get-AuthenticodeSignature -LiteralPath $newProgram
    if ($candidate.Status -ne 'Valid') {
        Refuse "tanda tangan digital program baru tidak sah ($($candidate.Status))."
    }
    if ($candidate.SignerCertificate.Subject -ne $current.SignerCertificate.Subject) {
        Refuse "program baru ditandatangani oleh penerbit lain."
    }
}

Write-Log "Pemasang siap. Memasang versi $NewVersion."

try {
    Wait-Process -Id $OldPid -Timeout 120 -ErrorAction SilentlyContinue
} catch {
}
if (Get-Process -Id $OldPid -ErrorAction SilentlyContinue) {
    Write-Log "GAGAL: aplikasi lama tidak berhenti."
    Write-Outcome $false "Pembaruan $NewVersion dibatalkan: aplikasi lama tidak berhenti."
    exit 1
}

$stamp = (Get-Date).ToString('yyyyMMdd-HHmmss')
$previousDir = Join-Path $installParent "tessaly-pos-sebelum-$stamp"
try {
    Copy-Item -LiteralPath $InstallDir -Destination $previousDir -Recurse -Force
    Write-Log "Berkas lama disimpan di $previousDir."
} catch {
    Write-Log "GAGAL: berkas lama tidak dapat disimpan: $($_.Exception.Message)"
    Write-Outcome $false "Pembaruan $NewVersion dibatalkan: berkas lama tidak dapat disimpan."
    Start-Process -FilePath (Join-Path $InstallDir $programName)
    exit 1
}

try {
    Get-ChildItem -LiteralPath $extractDir | ForEach-Object {
        Copy-Item -LiteralPath $_.FullName -Destination $InstallDir -Recurse -Force
    }
    Write-Log "Versi $NewVersion terpasang."
    Write-Outcome $true "Pembaruan ke versi $NewVersion berhasil dipasang."
} catch {
    Write-Log "GAGAL: pemasangan terhenti: $($_.Exception.Message). Memulihkan berkas lama."
    Get-ChildItem -LiteralPath $previousDir | ForEach-Object {
        Copy-Item -LiteralPath $_.FullName -Destination $InstallDir -Recurse -Force
    }
    Write-Outcome $false "Pembaruan $NewVersion gagal; versi sebelumnya dipulihkan."
}

Start-Process -FilePath (Join-Path $InstallDir $programName)
