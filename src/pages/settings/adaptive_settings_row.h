#pragma once

#include <QWidget>

class QGridLayout;
class QVBoxLayout;

namespace tessaly {

// The body of the settings page's first cards. From 560 pixels of width: the leading visual, 18 px, the content
// taking the rest, 16 px and the action, in one row. Narrower: the leading visual, 14 px and the content on top
// (top-aligned), and 16 px below them the action stretched to the full width.
class AdaptiveSettingsRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBreakpoint = 560;

    AdaptiveSettingsRow(QWidget* leading, QWidget* content, QWidget* action, QWidget* parent = nullptr);

    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_leading;
    // The content between two stretches: centred beside the leading visual when wide, at the top when narrow.
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    QWidget* m_action;
    QGridLayout* m_layout;
    bool m_wide = true;

    void arrange(bool wide);
};

}  // namespace tessaly
