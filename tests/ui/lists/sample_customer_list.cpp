/*
 * Builds a customers list for tests. sampleCustomer derives a fixed customer from its index, rowOf
 * turns one into the texts the list draws, and the constructor hands both to a MasterList in a
 * themed, shown window. The list reports mode, sort and selection choices through signals, and
 * this owner writes each choice back into the list as the page would. m_selection keeps the last
 * set passed through setSelection. settle flushes layout work so geometry checks and screenshots
 * see the latest state.
 */
#include "sample_customer_list.h"

#include "core/text_format.h"
#include "ui/lists/bulk_selection_bar.h"
#include "ui/lists/list_pages.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly::testing {

namespace {

struct SampleCustomer {
    QString id;
    QString name;
    QString phone;
    QString email;
    QString address;
    qint64 debt = 0;
    qint64 points = 0;
};

SampleCustomer sampleCustomer(int index)
{
    static const QStringList names{"Siti Rahmawati", "Budi Santoso", "Andi Wijaya",    "Dewi Lestari", "Rudi Hartono",
                                   "Agus Salim",     "Rina Marlina", "Hendra Gunawan", "Yuni Kartika", "Fajar Nugroho",
                                   "Maya Sari",      "Eko Prasetyo", "Lina Susanti",   "Bayu Saputra", "Nur Aisyah"};
    static const QStringList cities{"Jakarta Selatan", "Surabaya", "Medan", "Semarang", "Makassar",
                                    "Bandung",         "Denpasar", "Bogor", "Malang",   "Palembang",
                                    "Yogyakarta",      "Manado",   "Batam"};
    SampleCustomer customer;
    // The index is 0-based, but the padded id is 1-based: index 0 gives "PLG-001" and index 39
    // gives "PLG-040".
    customer.id = QStringLiteral("PLG-%1").arg(index + 1, 3, 10, QLatin1Char('0'));
    // Names repeat after 15 customers, with the index appended, so index 15 is "Siti Rahmawati
    // 15".
    customer.name = names.at(index % names.size()) + (index >= names.size() ? QStringLiteral(" %1").arg(index) : "");
    // Every seventh customer has no contact data at all.
    if (index % 7 != 6) {
        // Index 0 gives "0812-3400-1000".
        customer.phone = QStringLiteral("0812-%1-%2").arg(3400 + index).arg(1000 + 37 * index);
        customer.email = customer.name.section(QLatin1Char(' '), 0, 0).toLower() + QStringLiteral("@contoh.id");
        // Indexes 5, 18 and 31 all give 5 modulo 13, which is Bandung. None of them falls on the
        // seventh-customer skip, so all three have addresses.
        customer.address = QStringLiteral("Jl. Merdeka No. %1, ").arg(index + 1) + cities.at(index % cities.size());
    }
    // Every third customer owes nothing, while index 1 owes 25000 × 2 + 500 = 50500.
    customer.debt = index % 3 == 0 ? 0 : 25000 * (index % 9 + 1) + 500;
    // Index 7 gives 259 modulo 250, which is 9 points.
    customer.points = (index * 37) % 250;
    return customer;
}

CollectionRow rowOf(const SampleCustomer& customer)
{
    QStringList contact;
    // Missing phone, email or address parts are skipped, so the joined contact line has no empty
    // pieces.
    for (const QString& text : {customer.phone, customer.email, customer.address}) {
        if (!text.isEmpty())
            contact.append(text);
    }
    CollectionRow row;
    row.title = customer.name;
    row.subtitle = {QStringLiteral("ID: ") + customer.id, contact.join(QStringLiteral(" \u00B7 ")),
                    QStringLiteral("Utang pelanggan (piutang toko): ") + formatRupiah(customer.debt)};
    if (contact.isEmpty())
        row.subtitle.removeAt(1);
    const QString dash = QStringLiteral("\u2014");
    // Cell 1 holds the name, matching the header's "Nama" column at index 1. The first and last
    // cells stay empty, and missing contact fields show a dash.
    row.cells = {QString(),
                 customer.name,
                 customer.id,
                 customer.phone.isEmpty() ? dash : customer.phone,
                 customer.email.isEmpty() ? dash : customer.email,
                 customer.address.isEmpty() ? dash : customer.address,
                 formatRupiah(customer.debt),
                 QStringLiteral("%1 poin").arg(customer.points),
                 QString()};
    row.badge = QStringLiteral("%1 poin").arg(customer.points);
    row.avatarIcon = QStringLiteral("person_outline");
    return row;
}

}  // namespace

SampleCustomerList::SampleCustomerList(int customerCount, QSize windowSize)
{
    theme::applyTheme();
    m_window.setObjectName(QStringLiteral("posApp"));
    // WA_StyledBackground lets a style sheet paint this plain QWidget's background, selected
    // through the object name.
    m_window.setAttribute(Qt::WA_StyledBackground);

    MasterListSetup setup;
    setup.page = listPage::kCustomers;
    setup.title = QStringLiteral("Pelanggan");
    setup.subtitle = QStringLiteral("%1 pelanggan terdaftar \u00B7 poin loyalitas otomatis").arg(customerCount);
    setup.searchHint = QStringLiteral("Cari nama, ID, telepon, email, atau alamat pelanggan");
    setup.extraActions = {new QPushButton(QStringLiteral("Template Excel")),
                          new QPushButton(QStringLiteral("Impor Excel"))};
    setup.bulkActions = bulkActions(listPage::kCustomers, true, true);
    // Three lines, the most rowOf produces.
    setup.subtitleLines = 3;
    m_list = new MasterList(std::move(setup));
    auto* layout = new QVBoxLayout(&m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    QList<SampleCustomer> customers;
    QList<ListEntry> entries;
    for (int index = 0; index < customerCount; ++index) {
        const SampleCustomer customer = sampleCustomer(index);
        customers.append(customer);
        // The third argument lists the texts the search looks through, which is why a city name in
        // the address finds the customer.
        entries.append(listEntry(customer.id, customer.name,
                                 {customer.id, customer.name, customer.phone, customer.email, customer.address}));
    }
    // The loader returns a copy of the entries, and the row builder maps a position in that list
    // back to the customer at the same index.
    m_list->setItems(
        entries.size(), [entries] { return entries; },
        [customers](qsizetype position) { return rowOf(customers.at(position)); });
    // The first state is for a list with no customers and offers an action. The second is for a
    // search with no match and has no action text.
    m_list->setEmptyStates({QStringLiteral("Belum ada pelanggan"),
                            QStringLiteral("Tambahkan pelanggan untuk mencatat riwayat belanja dan poin loyalitas."),
                            QStringLiteral("Tambah pelanggan")},
                           {QStringLiteral("Pelanggan tidak ditemukan"),
                            QStringLiteral("Coba nama, nomor telepon, atau ID lain."), QString()});

    // Each connection uses m_list as its context, so it goes away with the list.
    QObject::connect(m_list, &MasterList::listModeChosen, m_list,
                     [this](bool listMode) { m_list->setListMode(listMode); });
    QObject::connect(m_list, &MasterList::sortChosen, m_list,
                     [this](const QString& code) { m_list->setSortCode(code); });
    QObject::connect(m_list, &MasterList::selectionToggled, m_list, [this](const QString& id, bool selected) {
        // The change is applied to a copy and then passed through setSelection, so m_selection and
        // the list get the same set.
        QSet<QString> changed = m_selection;
        if (selected)
            changed.insert(id);
        else
            changed.remove(id);
        setSelection(changed);
    });
    QObject::connect(m_list, &MasterList::selectionReplaced, m_list,
                     [this](const QSet<QString>& selection) { setSelection(selection); });
    QObject::connect(m_list, &MasterList::clearSelectionRequested, m_list, [this] { setSelection({}); });

    // Settling right after show means callers get a laid-out window as soon as construction
    // returns.
    m_window.resize(windowSize);
    m_window.show();
    settle();
}

void SampleCustomerList::setSelection(const QSet<QString>& selection)
{
    m_selection = selection;
    // The mirror is updated before the list, so it is already current if the list reports back
    // during this call.
    m_list->setSelection(selection);
}

void SampleCustomerList::settle()
{
    // A layout pass can post further layout requests, so three flushes let nested layouts catch
    // up. The last processEvents handles everything else that was posted.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

void SampleCustomerList::saveScreenshot(const QString& name)
{
    settle();
    QDir folder(QCoreApplication::applicationDirPath());
    // mkpath creates both levels when missing and succeeds when they exist.
    folder.mkpath(QStringLiteral("screenshots/lists"));
    // grab() renders the window, children included, into a pixmap, which is saved as a PNG.
    m_window.grab().save(folder.filePath(QStringLiteral("screenshots/lists/") + name + QStringLiteral(".png")));
}

}  // namespace tessaly::testing
