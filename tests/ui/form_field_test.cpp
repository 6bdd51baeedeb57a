/*
 * Tests how FormField filters what the user types or pastes, depending on its label and on the
 * number and decimal options, and checks that setText and a disabled field bypass or block that
 * filtering. Each case builds a field with makeField, whose onChanged callback records the last
 * text it reports, then types with QTest or pastes through the system clipboard into the inner
 * editor named fieldInput. The same filter rows drive both typing and pasting, so the two paths
 * must agree on every row.
 */
#include "ui/form_field.h"

#include "support/test_registry.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

using namespace tessaly;

namespace {

// The onChanged callback is installed only when a string is given, and it writes the newest text
// into that string.
std::unique_ptr<FormField> makeField(const QString& label, bool number, bool decimal, int maxLines,
                                     QString* changed = nullptr)
{
    FieldOptions options;
    options.decimal = decimal;
    options.maxLines = maxLines;
    options.number = number;
    if (changed)
        options.onChanged = [changed](const QString& text) { *changed = text; };
    return std::make_unique<FormField>(label, std::move(options));
}

// The inner editor is either a QLineEdit or a QPlainTextEdit; paste() handles both.
QWidget* inputOf(FormField& field)
{
    return field.findChild<QWidget*>(QStringLiteral("fieldInput"));
}

void paste(FormField& field, const QString& text)
{
    // Uses the real clipboard, so the text replaces whatever the clipboard held before.
    QApplication::clipboard()->setText(text);
    if (auto* line = qobject_cast<QLineEdit*>(inputOf(field)))
        line->paste();
    else
        qobject_cast<QPlainTextEdit*>(inputOf(field))->paste();
}

void addFilterColumns()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("expected");
}

// Rows with labels beginning with Telepon, in any case, keep digits, plus, hyphens and spaces and
// drop brackets; the tax-number label keeps digits, full stops and hyphens; number keeps digits
// only, and decimal also lets a comma or a full stop through; the number option wins over a phone
// label, and any other label keeps everything.
void addFilterRows()
{
    QTest::newRow("phone refuses letters") << "Telepon" << false << false << 1 << "08a12b"
                                           << "0812";
    QTest::newRow("phone with plus, hyphens, spaces") << "Telepon" << false << false << 1 << "+62 812-3456-7890"
                                                      << "+62 812-3456-7890";
    QTest::newRow("phone label in capitals") << "TELEPON Kantor" << false << false << 1 << "(021) 555"
                                             << "021 555";
    QTest::newRow("tax number with stops and hyphen")
        << "NPWP / Nomor pajak" << false << false << 1 << "01.234.567.8-901.000"
        << "01.234.567.8-901.000";
    QTest::newRow("tax number refuses plus and letters") << "NPWP / Nomor pajak" << false << false << 1 << "+01x.2"
                                                         << "01.2";
    QTest::newRow("number takes digits only") << "Harga jual" << true << false << 1 << "12.500,-x"
                                              << "12500";
    QTest::newRow("decimal with comma") << "Stok awal" << true << true << 1 << "1,5"
                                        << "1,5";
    QTest::newRow("decimal with full stop") << "Stok awal" << true << true << 1 << "1.5"
                                            << "1.5";
    QTest::newRow("decimal refuses sign and exponent") << "Stok awal" << true << true << 1 << "-1.5e3"
                                                       << "1.53";
    QTest::newRow("number wins over a phone label") << "Telepon" << true << false << 1 << "+62 81"
                                                    << "6281";
    QTest::newRow("other labels take anything") << "Nama toko" << false << false << 1 << "Toko #1 (Ú)"
                                                << "Toko #1 (Ú)";
    QTest::newRow("multi-line phone") << "Telepon lain" << false << false << 3 << "08a 12"
                                      << "08 12";
}

}  // namespace

class FormFieldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filtersTypedText_data()
    {
        addFilterColumns();
        addFilterRows();
    }

    void filtersTypedText()
    {
        QFETCH(QString, label);
        QFETCH(bool, number);
        QFETCH(bool, decimal);
        QFETCH(int, maxLines);
        QFETCH(QString, entered);
        QFETCH(QString, expected);
        QString changed;
        const auto field = makeField(label, number, decimal, maxLines, &changed);

        // Keys are typed one at a time, so each refused character is dropped on its own.
        QTest::keyClicks(inputOf(*field), entered);

        QCOMPARE(field->text(), expected);
        // The callback must report the same filtered text that the field holds.
        QCOMPARE(changed, expected);
    }

    // Pasting reuses every typing row and adds two; "Telp: +62 812-3456 (WA)" loses its letters,
    // colon and brackets but keeps the spaces around them, which leaves " +62 812-3456 ".
    void filtersPastedText_data()
    {
        addFilterColumns();
        addFilterRows();
        QTest::newRow("pasted contact line") << "Telepon" << false << false << 1 << "Telp: +62 812-3456 (WA)"
                                             << " +62 812-3456 ";
        QTest::newRow("pasted price with currency") << "Harga jual" << true << false << 3 << "Rp 15.000"
                                                    << "15000";
    }

    // A paste keeps the accepted characters instead of refusing the whole text.
    void filtersPastedText()
    {
        QFETCH(QString, label);
        QFETCH(bool, number);
        QFETCH(bool, decimal);
        QFETCH(int, maxLines);
        QFETCH(QString, entered);
        QFETCH(QString, expected);
        QString changed;
        const auto field = makeField(label, number, decimal, maxLines, &changed);

        paste(*field, entered);

        QCOMPARE(field->text(), expected);
        QCOMPARE(changed, expected);
    }

    // "0899" is typed with the cursor placed after "08"; pasting "a1b2" inserts only "12", which
    // gives "081299", and the cursor ends after the inserted digits at position 4.
    void pasteInTheMiddleKeepsTheCursorAfterTheInsertion()
    {
        const auto field = makeField(QStringLiteral("Telepon"), false, false, 1);
        auto* line = qobject_cast<QLineEdit*>(inputOf(*field));
        QTest::keyClicks(line, QStringLiteral("0899"));
        line->setCursorPosition(2);

        paste(*field, QStringLiteral("a1b2"));

        QCOMPARE(field->text(), QStringLiteral("081299"));
        QCOMPARE(line->cursorPosition(), 4);
    }

    // A stored value is shown as it is; only the user's edits are filtered.
    void setTextShowsAStoredValueUnfiltered()
    {
        // The sentinel shows that onChanged never fires for setText, with either kind of editor.
        QString changed = QStringLiteral("untouched");
        for (const int lines : {1, 3}) {
            const auto field = makeField(QStringLiteral("Telepon"), false, false, lines, &changed);
            field->setText(QStringLiteral("(021) 555"));
            QCOMPARE(field->text(), QStringLiteral("(021) 555"));
        }
        QCOMPARE(changed, QStringLiteral("untouched"));
    }

    // With enabled set to false the editor itself is disabled, so typed keys are ignored while
    // setText still works, for one line and for three.
    void disabledFieldTakesNoInput()
    {
        for (const int lines : {1, 3}) {
            FieldOptions options;
            options.enabled = false;
            options.maxLines = lines;
            FormField field(QStringLiteral("Kode"), options);
            field.setText(QStringLiteral("SKU-1"));
            QTest::keyClicks(inputOf(field), QStringLiteral("x"));
            QCOMPARE(field.text(), QStringLiteral("SKU-1"));
            QVERIFY(!inputOf(field)->isEnabled());
        }
    }
};

TESSALY_TEST(FormFieldTest)

#include "form_field_test.moc"
