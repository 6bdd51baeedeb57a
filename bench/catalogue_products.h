#pragma once

// The products of a large shop for the benchmarks: "P-000000".. in shuffled order, named "<Kopi|Teh|...>
// <Susu|Hitam|...> <size>" from fixed word lists, each with the 13-digit barcode "899" + its number and one of 12
// categories. The same seed gives the same list every run.

#include "domain/master_data.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <numeric>

namespace tessaly::testing {

inline QList<Product> catalogueProducts(int count)
{
    const QStringList first{"Kopi",  "Teh",   "Susu", "Roti",    "Mie",     "Beras",   "Gula", "Minyak",
                            "Sabun", "Sampo", "Air",  "Keripik", "Biskuit", "Cokelat", "Saus", "Kecap"};
    const QStringList second{"Susu",   "Hitam",  "Manis", "Pedas", "Original", "Premium", "Gula Aren", "Jahe",
                             "Melati", "Goreng", "Kuah",  "Wangi", "Pandan",   "Keju",    "Vanila",    "Ayam"};
    const QStringList size{"250 ml", "1 L", "500 g", "1 kg", "5 kg", "75 g", "sachet", "pack isi 10"};
    const QStringList categories{"Minuman", "Makanan", "Sembako", "Kebersihan", "Camilan", "Bumbu",
                                 "Susu",    "Roti",    "Mie",     "Perawatan",  "Rokok",   "Umum"};
    QRandomGenerator random(2024);
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    QList<Product> made;
    made.reserve(count);
    for (const int i : order) {
        Product product;
        product.id = QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
        product.name = first.at(int(random.bounded(first.size()))) + QLatin1Char(' ') +
                       second.at(int(random.bounded(second.size()))) + QLatin1Char(' ') +
                       size.at(int(random.bounded(size.size())));
        product.barcode = QStringLiteral("899%1").arg(i, 10, 10, QLatin1Char('0'));
        product.category = categories.at(int(random.bounded(categories.size())));
        made.append(product);
    }
    return made;
}

}  // namespace tessaly::testing
