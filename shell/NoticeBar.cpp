/*
 * Keeps a stack of notice rows inside a framed bar, tracking each row by key in FNotices in the
 * order first shown. ShowNotice builds a row through MakeRow, then either swaps it into the place
 * of the row already under that key or appends it, and shows the bar. Dismiss drops the row, hides
 * the bar once FNotices is empty and emits Dismissed. Rows are removed with deleteLater rather
 * than deleted at once, because Dismiss runs from click handlers of buttons inside the very row
 * being removed.
 */
#include "NoticeBar.h"

#include "resources/Texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

TNoticeBar::TNoticeBar(QWidget *Parent) : QFrame(Parent)
{
    setObjectName(QStringLiteral("NoticeBar"));
    setFrameShape(QFrame::StyledPanel);
    // The tool tip colours are the desktop's colours for a note over the content, in a light or
    // a dark palette alike.
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    FRows = new QVBoxLayout(this);
    FRows->setContentsMargins(6, 2, 2, 2);
    FRows->setSpacing(2);
    setAccessibleName(LoadStr(TTextId::NoticeBarName));
    hide();
}

QWidget *TNoticeBar::MakeRow(const QString &Key, const QString &Text, const QString &ActionCaption,
                             std::function<void()> Action)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(row);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    layout->addWidget(icon);
    auto *text = new QLabel(Text, row);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setForegroundRole(QPalette::ToolTipText);
    layout->addWidget(text, 1);
    if (!ActionCaption.isEmpty()) {
        auto *button = new QPushButton(ActionCaption, row);
        // Key and Action are captured by value, so the handler still works after ShowNotice's
        // arguments are gone.
        connect(button, &QPushButton::clicked, this, [this, Key, Action] {
            // The notice goes first: the action may show it again.
            Dismiss(Key);
            if (Action)
                Action();
        });
        layout->addWidget(button);
    }
    auto *close = new QToolButton(row);
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(LoadStr(TTextId::NoticeDismissCaption));
    close->setAccessibleName(LoadStr(TTextId::NoticeDismissCaption));
    connect(close, &QToolButton::clicked, this, [this, Key] { Dismiss(Key); });
    layout->addWidget(close);
    return row;
}

void TNoticeBar::ShowNotice(const QString &Key, const QString &Text, const QString &ActionCaption,
                            std::function<void()> Action)
{
    // The row is built before the lookup so that a repeated key keeps its place in the layout and
    // in FNotices.
    QWidget *row = MakeRow(Key, Text, ActionCaption, std::move(Action));
    const auto found =
        std::find_if(FNotices.begin(), FNotices.end(), [&Key](const TNotice &N) { return N.Key == Key; });
    if (found != FNotices.end()) {
        // The layout's item of the old row is the caller's to delete.
        delete FRows->replaceWidget(found->Row, row);
        // Once out of the layout, the old row is still a child of the bar and would go on drawing
        // at its old place until the deferred deletion, so it is hidden first.
        found->Row->hide();
        found->Row->deleteLater();
        found->Row = row;
        found->Text = Text;
    } else {
        FRows->addWidget(row);
        FNotices.push_back({Key, Text, row});
    }
    show();
}

void TNoticeBar::Dismiss(const QString &Key)
{
    const auto found =
        std::find_if(FNotices.begin(), FNotices.end(), [&Key](const TNotice &N) { return N.Key == Key; });
    if (found == FNotices.end())
        return;
    found->Row->hide();
    found->Row->deleteLater();
    FNotices.erase(found);
    if (FNotices.empty())
        hide();
    // Emitted last, so a listener calling Holds or Texts already sees the notice gone.
    emit Dismissed(Key);
}

QStringList TNoticeBar::Texts() const
{
    QStringList texts;
    for (const TNotice &notice : FNotices)
        texts << notice.Text;
    return texts;
}

bool TNoticeBar::Holds(const QString &Key) const
{
    return std::any_of(FNotices.begin(), FNotices.end(), [&Key](const TNotice &N) { return N.Key == Key; });
}
