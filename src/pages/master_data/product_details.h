#pragma once

#include "core/json.h"
#include "core/row.h"
#include "domain/master_data.h"
#include "ui/backdrop_dialog.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QStackedWidget;
class QTabWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// What the details of a product show, read once when they open.
struct ProductDetailData {
    // created, first_received and last_received.
    Row timeline;
    QList<Row> branchStocks;
    // The rows of the local batches whose product_id (else productId) is the product's id.
    QList<Json> batches;
    // The product's stock card in the active branch, newest first.
    QList<Json> movements;
};

// Reads the timeline, the stock per branch, the batches and the stock card, one after the other; any failure
// fails the whole.
QCoro::Task<ProductDetailData> productDetailData(Workspace& workspace, Product product);

// A labelled value of the details: from 480 pixels of width the label at the left and the value right-aligned at
// the right, below that the label above the value, both at the left.
class ProductDetailValue final : public QWidget {
    Q_OBJECT

public:
    ProductDetailValue(const QString& label, const QString& value, QWidget* parent = nullptr);

    bool sideBySide() const { return m_sideBySide; }
    QLabel* valueLabel() const { return m_value; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* m_layout;
    QLabel* m_label;
    QLabel* m_value;
    bool m_sideBySide = true;

    void arrangeFor(int width);
};

// The details of a product over the window: titled with its name, 680 pixels wide and 70 % of the window high
// (280 to 660 pixels); a progress indicator while its data loads, then the tabs "Ringkasan", "Stok cabang", "Batch"
// and "Riwayat", or the failure. "Tutup", and "Ubah produk" for those who may change products.
class ProductDetailsDialog final : public BackdropDialog {
    Q_OBJECT

public:
    // The dialog's result when the user asked to change the product.
    static constexpr int kEditResult = 2;
    // "Riwayat" lists at most this many movements.
    static constexpr int kMovementLimit = 50;

    ProductDetailsDialog(QWidget* window, Product product, bool mayEdit, QList<Branch> branches);

    // Loads the data and shows it (or the failure); does nothing once the dialog is gone.
    QCoro::Task<> load(Workspace& workspace);
    void showData(const ProductDetailData& data);
    void showFailure(const QString& error);

    QTabWidget* tabs() const { return m_tabs; }
    QLabel* failureLabel() const { return m_failure; }

private:
    Product m_product;
    QList<Branch> m_branches;
    QStackedWidget* m_content;
    QTabWidget* m_tabs;
    QLabel* m_failure;

    QWidget* summaryTab(const ProductDetailData& data) const;
    QWidget* branchStockTab(const ProductDetailData& data) const;
    QWidget* batchTab(const ProductDetailData& data) const;
    QWidget* historyTab(const ProductDetailData& data) const;
};

// Shows the details of the product and, when the user asks to change it, the product dialog; returns when both
// are closed.
QCoro::Task<> showProductDetails(Workspace& workspace, ShellActions& actions, QWidget* window, Product product);

}  // namespace tessaly
