#pragma once

#include <qcoro/qcorotask.h>

namespace tessaly {

struct SellingContext;

// "Panduan, Privasi & Ketentuan": the starting guide, the privacy statement with links to the full policy and the
// data deletion page, the terms of service and advice on safe updates; a link leaves it open. Returns when it is
// closed ("Mengerti"). Object name "guideDialog".
QCoro::Task<> showGuideAndLegal(SellingContext context);

}  // namespace tessaly
