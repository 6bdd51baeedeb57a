/*
 * Converts the shop's master-data records to and from Row maps keyed by column name. Each fromMap
 * reads some columns with the Row's own text or integer readers and the rest through textOr,
 * integerOr, realOr and flagOr1. Where the struct declares a default, the member's current value
 * is passed as the fallback, so that default is what a missing column yields. Each toMap writes
 * the same column names back and turns booleans into their row form through flagValue. The
 * withPrice and withRole methods change a copy and leave the original record as it was.
 */
#include "domain/master_data.h"

#include "domain/row_fields.h"

namespace tessaly {

Product Product::fromMap(const Row& row)
{
    Product product;
    // id, name and price go through the Row's own readers, not an ...Or helper, so no struct
    // default is passed for them.
    product.id = row.text(QStringLiteral("id"));
    product.name = row.text(QStringLiteral("name"));
    product.price = row.integer(QStringLiteral("price"));
    product.barcode = textOr(row, QStringLiteral("barcode"));
    // Passing product.stock keeps its declared 0 as the fallback. Category "Umum", cost 0, unit
    // "pcs" and minStock 5 below work the same way.
    product.stock = realOr(row, QStringLiteral("stock"), product.stock);
    product.category = textOr(row, QStringLiteral("category"), product.category);
    // active is read through flagOr1 and written through flagValue in toMap, so both directions
    // use the same flag helpers.
    product.active = flagOr1(row, QStringLiteral("active"));
    product.imagePath = textOr(row, QStringLiteral("image_path"));
    product.cost = integerOr(row, QStringLiteral("cost"), product.cost);
    product.unit = textOr(row, QStringLiteral("unit"), product.unit);
    product.minStock = realOr(row, QStringLiteral("min_stock"), product.minStock);
    return product;
}

Row Product::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("price"), price},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("stock"), stock},
        {QStringLiteral("category"), category},
        {QStringLiteral("active"), flagValue(active)},
        {QStringLiteral("image_path"), imagePath},
        {QStringLiteral("cost"), cost},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("min_stock"), minStock},
    };
}

Product Product::withPrice(qint64 newPrice) const
{
    Product copy = *this;
    copy.price = newPrice;
    return copy;
}

Customer Customer::fromMap(const Row& row)
{
    Customer customer;
    customer.id = row.text(QStringLiteral("id"));
    customer.name = row.text(QStringLiteral("name"));
    customer.phone = textOr(row, QStringLiteral("phone"));
    customer.email = textOr(row, QStringLiteral("email"));
    customer.address = textOr(row, QStringLiteral("address"));
    // points falls back to the declared 0.
    customer.points = integerOr(row, QStringLiteral("points"), customer.points);
    return customer;
}

Row Customer::toMap() const
{
    return {
        {QStringLiteral("id"), id},       {QStringLiteral("name"), name},       {QStringLiteral("phone"), phone},
        {QStringLiteral("email"), email}, {QStringLiteral("address"), address}, {QStringLiteral("points"), points},
    };
}

Supplier Supplier::fromMap(const Row& row)
{
    Supplier supplier;
    supplier.id = row.text(QStringLiteral("id"));
    supplier.name = row.text(QStringLiteral("name"));
    supplier.phone = textOr(row, QStringLiteral("phone"));
    supplier.address = textOr(row, QStringLiteral("address"));
    supplier.email = textOr(row, QStringLiteral("email"));
    // Maps written in camelCase carry taxId instead.
    const auto taxId = row.optionalText(QStringLiteral("tax_id"));
    // The camelCase taxId is read only when tax_id yields nothing. toMap always writes tax_id, so
    // a camelCase map that is read and written back comes out in snake_case.
    supplier.taxId = taxId ? *taxId : textOr(row, QStringLiteral("taxId"));
    return supplier;
}

Row Supplier::toMap() const
{
    return {
        {QStringLiteral("id"), id},           {QStringLiteral("name"), name},   {QStringLiteral("phone"), phone},
        {QStringLiteral("address"), address}, {QStringLiteral("email"), email}, {QStringLiteral("tax_id"), taxId},
    };
}

Branch Branch::fromMap(const Row& row)
{
    Branch branch;
    branch.id = row.text(QStringLiteral("id"));
    branch.name = row.text(QStringLiteral("name"));
    branch.address = textOr(row, QStringLiteral("address"));
    branch.phone = textOr(row, QStringLiteral("phone"));
    branch.imageUrl = textOr(row, QStringLiteral("image_url"));
    // timeZone falls back to the declared "Asia/Jakarta". The address, phone and image_url columns
    // pass no fallback.
    branch.timeZone = textOr(row, QStringLiteral("time_zone"), branch.timeZone);
    branch.active = flagOr1(row, QStringLiteral("active"));
    return branch;
}

Row Branch::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("address"), address},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("image_url"), imageUrl},
        {QStringLiteral("time_zone"), timeZone},
        {QStringLiteral("active"), flagValue(active)},
    };
}

Cashier Cashier::fromMap(const Row& row)
{
    Cashier cashier;
    cashier.id = row.text(QStringLiteral("id"));
    cashier.name = row.text(QStringLiteral("name"));
    // pin is taken exactly as the row holds it, with no hashing or checking here. role falls back
    // to "Kasir".
    cashier.pin = row.text(QStringLiteral("pin"));
    cashier.role = textOr(row, QStringLiteral("role"), cashier.role);
    cashier.active = flagOr1(row, QStringLiteral("active"));
    return cashier;
}

Row Cashier::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("pin"), pin},
        {QStringLiteral("role"), role},
        {QStringLiteral("active"), flagValue(active)},
    };
}

Cashier Cashier::withRole(const QString& newRole) const
{
    Cashier copy = *this;
    copy.role = newRole;
    return copy;
}

CompanyProfile CompanyProfile::fromMap(const Row& row)
{
    CompanyProfile profile;
    profile.name = row.text(QStringLiteral("name"));
    profile.legalName = textOr(row, QStringLiteral("legal_name"));
    profile.address = textOr(row, QStringLiteral("address"));
    profile.phone = textOr(row, QStringLiteral("phone"));
    profile.email = textOr(row, QStringLiteral("email"));
    profile.taxId = textOr(row, QStringLiteral("tax_id"));
    profile.logoPath = textOr(row, QStringLiteral("logo_path"));
    // Only receiptFooter passes a fallback, keeping the declared thank-you text. The other profile
    // columns use textOr without one.
    profile.receiptFooter = textOr(row, QStringLiteral("receipt_footer"), profile.receiptFooter);
    profile.qrisImagePath = textOr(row, QStringLiteral("qris_image_path"));
    profile.qrisMerchantName = textOr(row, QStringLiteral("qris_merchant_name"));
    profile.qrisNmid = textOr(row, QStringLiteral("qris_nmid"));
    return profile;
}

Row CompanyProfile::toMap() const
{
    // fromMap reads no id column, while toMap always writes 1, so every profile written out
    // carries the same row id.
    return {
        {QStringLiteral("id"), qint64(1)},
        {QStringLiteral("name"), name},
        {QStringLiteral("legal_name"), legalName},
        {QStringLiteral("address"), address},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("email"), email},
        {QStringLiteral("tax_id"), taxId},
        {QStringLiteral("logo_path"), logoPath},
        {QStringLiteral("receipt_footer"), receiptFooter},
        {QStringLiteral("qris_image_path"), qrisImagePath},
        {QStringLiteral("qris_merchant_name"), qrisMerchantName},
        {QStringLiteral("qris_nmid"), qrisNmid},
    };
}

}  // namespace tessaly
