// What refusing a hostile workbook costs: the peak of the program's own memory above what it held before, while the
// reader refuses (or, for the control, reads) the file.
//   sharedStrings25M: a shared-strings part of 25,000,000 empty items, within the part's inflated-size cap.
//   lyingSizes: a sheet whose zip entries declare 1 KB but inflate to 300 MB.
//   threeRowControl: a header and two data rows, read.

#include "core/app_error.h"
#include "data/files/offline_xlsx_service.h"
#include "data/files/zip_archive.h"
#include "process_memory.h"

#include <QtEndian>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

// kRelationships points rId1 at worksheets/sheet1.xml, which lies under the xl/ folder and so
// names the same entry as kSheetPart. declareInflatedSize finds entries by that exact name, so the
// three must agree.
const QByteArray kWorkbook =
    R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray kRelationships =
    R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
const QString kSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
// A header row of two inline-string cells. All three workbooks begin their sheet with it, so each
// sheet starts the same way.
const QByteArray kTwoCells = R"(<row><c r="A1" t="inlineStr"><is><t>id</t></is></c>)"
                             R"(<c r="B1" t="inlineStr"><is><t>name</t></is></c></row>)";

// Entries are written in a fixed order: workbook, relationships, then the optional shared strings,
// then the sheet. An empty sharedStrings leaves that part out of the zip altogether, as lyingSizes
// and the control do.
QByteArray workbookOf(const QByteArray& sharedStrings, const QByteArray& sheet)
{
    QList<ZipEntry> entries{{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRelationships}};
    if (!sharedStrings.isEmpty())
        entries.append({"xl/sharedStrings.xml", sharedStrings});
    entries.append({kSheetPart, sheet});
    return writeZip(entries, Timestamp{});
}

QByteArray sharedStrings25M()
{
    // Each "<si/>" is 5 bytes. With its tags the part inflates to 5 × 25,000,000 + 11 =
    // 125,000,011 bytes. It is wholly repetitive, so it deflates to very little.
    QByteArray part = "<sst>";
    part += QByteArray("<si/>").repeated(25'000'000);
    part += "</sst>";
    return workbookOf(part, "<worksheet><sheetData>" + kTwoCells + "</sheetData></worksheet>");
}

// Sets the inflated size that each header of the entry declares (local header at 22, central header at 24).
void declareInflatedSize(QByteArray& zip, const QString& entry, quint32 size)
{
    // Each header with a signature is checked by reading the little-endian 16-bit name length at
    // nameLengthAt and comparing the name that starts at nameAt. Only a header whose name matches
    // gets its 32-bit size at sizeAt overwritten. The search resumes 4 bytes past each hit, so
    // every later header is checked as well.
    const QByteArray name = entry.toUtf8();
    const auto patch = [&zip, &name, size](const char* signature, qsizetype sizeAt, qsizetype nameLengthAt,
                                           qsizetype nameAt) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            const quint16 nameLength = qFromLittleEndian<quint16>(zip.constData() + at + nameLengthAt);
            if (zip.mid(at + nameAt, nameLength) == name)
                qToLittleEndian<quint32>(size, zip.data() + at + sizeAt);
        }
    };
    // The ZIP local file header puts its name length at 26 and its name at 30. The central
    // directory header puts them at 28 and 46.
    patch("PK\x03\x04", 22, 26, 30);
    patch("PK\x01\x02", 24, 28, 46);
}

QByteArray lyingSizes()
{
    QByteArray sheet = "<worksheet><sheetData>" + kTwoCells + "<row>";
    // 300 × 1024 × 1024 / 4 = 78,643,200 tags of 4 bytes each, so the filler is exactly
    // 314,572,800 bytes in a single row.
    sheet += QByteArray("<x/>").repeated(300 * 1024 * 1024 / 4);
    sheet += "</row></sheetData></worksheet>";
    QByteArray zip = workbookOf({}, sheet);
    // The sizes are patched after the zip is written. Only the declared size changes: the
    // compressed data still inflates to the full sheet.
    declareInflatedSize(zip, kSheetPart, 1024);
    return zip;
}

QByteArray threeRowControl()
{
    // A numeric id and an inline-string name in rows 2 and 3. Reading this workbook should
    // succeed, so its label reports a row count instead of an error.
    return workbookOf({}, "<worksheet><sheetData>" + kTwoCells +
                              R"(<row><c r="A2"><v>1</v></c><c r="B2" t="inlineStr"><is><t>Kopi</t></is></c></row>)"
                              R"(<row><c r="A3"><v>2</v></c><c r="B3" t="inlineStr"><is><t>Teh</t></is></c></row>)"
                              "</sheetData></worksheet>");
}

void refuse(benchmark::State& state, QByteArray (*build)())
{
    // The workbook is built before the loop, so building it is not timed. malloc_trim(0) then
    // hands the memory freed while building back to the system, so the first baseline does not
    // include it.
    const QByteArray workbook = build();
    malloc_trim(0);
    double peakMb = 0;
    QString outcome;
    for (auto _ : state) {
        // before is the anonymous resident memory just ahead of the read. If it is 400 MB and the
        // peak is 420 MB, the read cost 20 MB.
        const double before = processMemoryMb("RssAnon");
        PeakOwnMemory memory;
        try {
            // The outcome is either "N rows" or the error's text. It becomes the label, so a
            // refusal shows up beside its memory figure.
            outcome = QStringLiteral("%1 rows").arg(OfflineXlsxService().readRows(workbook).size());
        } catch (const std::exception& error) {
            outcome = errorText(error);
        }
        peakMb = std::max(peakMb, memory.peakMb() - before);
        // Trimming after each read keeps memory the allocator kept from raising the next
        // iteration's baseline.
        malloc_trim(0);
    }
    state.counters["peak_above_baseline_mb"] = peakMb;
    state.counters["zipped_kb"] = double(workbook.size()) / 1024;
    state.SetLabel(outcome.toStdString());
}

}  // namespace

// One iteration per case, so the peak and the label each come from a single read.
BENCHMARK_CAPTURE(refuse, sharedStrings25M, &sharedStrings25M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(refuse, lyingSizes, &lyingSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(refuse, threeRowControl, &threeRowControl)->Unit(benchmark::kMillisecond)->Iterations(1);
