#pragma once

#include "core/timestamp.h"
#include "domain/master_data.h"
#include "pages/commercial/promotion_form.h"
#include "ui/backdrop_dialog.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tessaly {

class CommercialManagementPage;
class SuggestionField;

// The look of the editor's text fields: the label above the input, with the prefix ("Rp ") before it when given.
// The label's object name is the input's with "Caption" after it.
QWidget* fieldDecoration(const QString& label, QWidget* input, const QString& prefixText = {});

// "Promosi Baru": the form of a new promotion. The fields of the rule type show only for it; "Simpan" runs the
// save check and closes the dialog only when it passes, else shows the product error under the product or the form
// error at the foot. Enter saves, Escape cancels.
class PromotionEditor final : public BackdropDialog {
    Q_OBJECT

public:
    // `now` is the start, and 30 days later the end, until the user picks dates.
    PromotionEditor(QWidget* window, const QList<Product>& products, Timestamp now, int bodyHeight);

    // The entries as they stand.
    commercial::PromotionEntries entries() const;

private:
    QList<Product> m_products;
    Timestamp m_now;
    commercial::PromotionEntries m_entries;
    QLineEdit* m_name;
    QPlainTextEdit* m_description;
    QComboBox* m_type;
    QLineEdit* m_minimum;
    QLineEdit* m_amount;
    QLabel* m_amountCaption;
    QWidget* m_productBox;
    SuggestionField* m_product;
    QLabel* m_productError;
    QLineEdit* m_free;
    QWidget* m_freeField;
    QLineEdit* m_bundle;
    QWidget* m_bundleField;
    QLineEdit* m_maximum;
    QWidget* m_maximumField;
    QComboBox* m_payment;
    QCheckBox* m_stackable;
    QLineEdit* m_usageLimit;
    QPushButton* m_start;
    QPushButton* m_end;
    QLabel* m_formError;

    void changeRuleType();
    void showRuleFields();
    void showDates();
    void save();
    QCoro::Task<> pickDate(bool start);
};

// Opens the editor and, after a save, sends the new promotion (queued in the outbox when the server cannot be
// reached), keeps its local copy, reloads the page and tells the outcome. A refusal of the server is only told.
QCoro::Task<> createPromotion(QPointer<CommercialManagementPage> page);

}  // namespace tessaly
