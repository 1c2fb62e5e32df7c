/*
 * Clicking the caption button toggles the content widget and swaps the arrow. SetExpanded then
 * walks the group list shared by all sections and collapses any other expanded member. Group gives
 * every section the same list, which includes the section itself.
 */
#include "ui/ColPanel.h"

#include <QToolButton>
#include <QVBoxLayout>

TColPanel::TColPanel(const QString& caption, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    caption_ = new QToolButton(this);
    caption_->setText(caption);
    caption_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    caption_->setArrowType(Qt::RightArrow);
    caption_->setAutoRaise(true);
    caption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content_ = new QWidget(this);
    content_->hide();
    layout->addWidget(caption_);
    layout->addWidget(content_, 1);
    connect(caption_, &QToolButton::clicked, this, [this] { SetExpanded(!expanded_); });
}

void TColPanel::SetExpanded(bool on) {
    // Only opening is refused on a disabled section; closing always goes through.
    if (on && !isEnabled()) return;
    expanded_ = on;
    content_->setVisible(on);
    caption_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    if (!on) return;
    // Members are QPointers, so deleted sections read null and are skipped. The recursive call
    // passes false and returns early, so it does not walk the group again.
    for (const QPointer<TColPanel>& other : group_)
        if (other && other != this && other->expanded_) other->SetExpanded(false);
}

void TColPanel::Group(const QList<TColPanel*>& panels) {
    for (TColPanel* p : panels) {
        p->group_.clear();
        // Each section's list contains itself; the `other != this` test above skips it.
        for (TColPanel* q : panels) p->group_.append(q);
    }
}
