#pragma once

#include "core/row.h"

#include <QString>

namespace tessaly {

// The master data of the shop. Each record reads a row of its table (fromMap, strict about the kinds of values)
// and gives the row form written back (toMap, in the table's column order); the two are exact inverses. The
// default member values are what fromMap takes for a missing or null column.

struct Product {
    QString id;
    QString name;
    qint64 price = 0;
    QString barcode;  // empty: no barcode
    double stock = 0;
    QString category = QStringLiteral("Umum");
    bool active = true;
    QString imagePath;
    qint64 cost = 0;
    QString unit = QStringLiteral("pcs");
    double minStock = 5;

    static Product fromMap(const Row& row);
    Row toMap() const;
    Product withPrice(qint64 newPrice) const;

    friend bool operator==(const Product&, const Product&) = default;
};

struct Customer {
    QString id;
    QString name;
    QString phone;
    QString email;
    QString address;
    qint64 points = 0;

    static Customer fromMap(const Row& row);
    Row toMap() const;

    friend bool operator==(const Customer&, const Customer&) = default;
};

struct Supplier {
    QString id;
    QString name;
    QString phone;
    QString address;
    QString email;
    QString taxId;

    static Supplier fromMap(const Row& row);
    Row toMap() const;

    friend bool operator==(const Supplier&, const Supplier&) = default;
};

struct Branch {
    QString id;
    QString name;
    QString address;
    QString phone;
    QString imageUrl;  // local path of the branch picture, or empty
    QString timeZone = QStringLiteral("Asia/Jakarta");
    bool active = true;

    static Branch fromMap(const Row& row);
    Row toMap() const;

    friend bool operator==(const Branch&, const Branch&) = default;
};

// Any user account of the installation, whatever its role.
struct Cashier {
    QString id;
    QString name;
    QString pin;  // as typed or in its stored hash form; the account store decides
    QString role = QStringLiteral("Kasir");
    bool active = true;

    static Cashier fromMap(const Row& row);
    Row toMap() const;
    Cashier withRole(const QString& newRole) const;

    friend bool operator==(const Cashier&, const Cashier&) = default;
};

// The single row of company_profile; its id is always 1.
struct CompanyProfile {
    QString name;
    QString legalName;
    QString address;
    QString phone;
    QString email;
    QString taxId;
    QString logoPath;
    QString receiptFooter = QStringLiteral("Terima kasih atas kunjungan Anda");
    QString qrisImagePath;
    QString qrisMerchantName;
    QString qrisNmid;

    static CompanyProfile fromMap(const Row& row);
    Row toMap() const;

    friend bool operator==(const CompanyProfile&, const CompanyProfile&) = default;
};

}  // namespace tessaly
