#include "TemplateWidgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <vector>

namespace dialogs {

using resources::ControlKind;
using resources::ControlTemplate;
using resources::DialogTemplate;

namespace {

constexpr int kLettersInAlphabet = 26;
// The standard icon size of the icon control.
constexpr int kIconSize = 32;
constexpr int kDroppedItems = 8;

bool Has(unsigned style, unsigned flag) {
    return (style & flag) != 0;
}

QRect PixelsOf(const resources::DialogRect& rect, const resources::BaseUnits& units) {
    resources::PixelRect p = resources::DialogUnitsToPixels(rect, units);
    return {p.x, p.y, p.width, p.height};
}

QWidget* CreateControl(QDialog& dialog, const ControlTemplate& control, const QIcon& icon) {
    QString text = FromUtf8(control.text);
    unsigned style = control.style;
    switch (control.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, &dialog);
        // Every command button answers Enter when it has the focus, as
        // buttons drawn as default do.
        button->setAutoDefault(Has(style, resources::style::kDefault));
        button->setDefault(false);
        return button;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, &dialog);
    case ControlKind::ListBox: {
        auto* list = new QListWidget(&dialog);
        list->setSelectionMode(Has(style, resources::style::kToggleSelect)
                                   ? QAbstractItemView::MultiSelection
                                   : QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Has(style, resources::style::kHScroll)
                                               ? Qt::ScrollBarAsNeeded
                                               : Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Has(style, resources::style::kVScroll)
                                             ? Qt::ScrollBarAsNeeded
                                             : Qt::ScrollBarAlwaysOff);
        list->setFrameShape(Has(style, resources::style::kBorder) ? QFrame::StyledPanel
                                                                  : QFrame::NoFrame);
        return list;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(&dialog);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::DropDownList: {
        auto* combo = new QComboBox(&dialog);
        combo->setEditable(false);
        combo->setMaxVisibleItems(kDroppedItems);
        return combo;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(text, &dialog);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        return label;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(&dialog);
        label->setPixmap(icon.pixmap(kIconSize, kIconSize));
        return label;
    }
    }
    return nullptr;
}

} // namespace

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QFont TemplateFont(const DialogTemplate& dialog) {
    QFont font(FromUtf8(dialog.fontName), dialog.pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

resources::BaseUnits BaseUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    QString letters;
    for (int i = 0; i < kLettersInAlphabet; ++i) {
        letters += QChar('A' + i);
        letters += QChar('a' + i);
    }
    int total = metrics.horizontalAdvance(letters);
    int count = 2 * kLettersInAlphabet;
    return {(total + count / 2) / count, metrics.height()};
}

QString ControlName(int id) {
    return QStringLiteral("control_%1").arg(id);
}

TemplateWidgets BuildFromTemplate(QDialog& dialog, const DialogTemplate& dialog_template,
                                  const QIcon& programIcon) {
    TemplateWidgets built;
    QFont font = TemplateFont(dialog_template);
    dialog.setFont(font);
    built.units = BaseUnitsOf(font);
    dialog.setWindowTitle(FromUtf8(dialog_template.caption));
    QRect frame = PixelsOf(dialog_template.rect, built.units);
    dialog.setFixedSize(frame.size());

    std::vector<QWidget*> focusChain;
    std::vector<QWidget*> frames;
    for (const ControlTemplate& control : dialog_template.controls) {
        QWidget* widget = CreateControl(dialog, control, programIcon);
        if (!widget)
            continue;
        QRect rect = PixelsOf(control.rect, built.units);
        if (control.kind == ControlKind::DropDownList) {
            // The template gives the dropped height; the closed list is as
            // high as the font asks.
            auto* combo = static_cast<QComboBox*>(widget);
            for (std::string_view item : dialog_template.listItems)
                combo->addItem(FromUtf8(item));
            rect.setHeight(combo->sizeHint().height());
        }
        if (control.kind == ControlKind::Icon)
            rect.setSize({kIconSize, kIconSize});
        widget->setGeometry(rect);
        built.all.push_back(widget);
        if (control.id != resources::kIdStatic) {
            widget->setObjectName(ControlName(control.id));
            built.byId.emplace(control.id, widget);
        }
        if (control.kind == ControlKind::GroupBox)
            frames.push_back(widget);
        if (Has(control.style, resources::style::kTabStop))
            focusChain.push_back(widget);
        else
            widget->setFocusPolicy(Qt::NoFocus);
    }
    // Frames stay behind the controls they surround, so that clicks reach
    // the controls.
    for (QWidget* frameWidget : frames)
        frameWidget->lower();
    for (std::size_t i = 1; i < focusChain.size(); ++i)
        QWidget::setTabOrder(focusChain[i - 1], focusChain[i]);
    // A dialog opens with the focus on its first control, whichever button
    // is its default.
    if (!focusChain.empty())
        focusChain.front()->setFocus();
    return built;
}

} // namespace dialogs
