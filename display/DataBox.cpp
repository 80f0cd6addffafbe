/*
 * Implements the data box over the shared TChannelRows: a table model, a delegate that adds grid
 * lines and colour boxes, and a tree view set up as a flat, single-selection table with a popup
 * per channel. The model reads every cell through vstChannelInfoGetText by column tag, lets only
 * the first column's check state be written, and reports that through OnChecked. Value changes
 * arrive as RowChanged calls, which merge into one pending row range that a single-shot timer
 * paces to at most RepaintsPerSecond dataChanged signals a second; Reset drops that range and
 * FlushChanges emits it now. The view splits its width among the columns until the user resizes
 * one, and opens the naming popup on a right press or double click on a row's first column outside
 * its check box.
 */
#include "DataBox.h"

#include "Pacing.h"

#include "charger/KRVChannel.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QWidgetAction>

namespace {

// Qt measures every caption in bold, as a highlighted section would be drawn: a font engine
// of its own at start. These sections are never highlighted, so the drawn font measures them.
class TDataBoxHeader final : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    // Builds the header section's style option with the header's own font metrics and lets the
    // style size it from that, in place of the bold measuring described above.
    QSize sectionSizeFromContents(int LogicalIndex) const override
    {
        ensurePolished();
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = LogicalIndex;
        option.fontMetrics = fontMetrics();
        option.text = model()->headerData(LogicalIndex, orientation(), Qt::DisplayRole).toString();
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    }
};

} // namespace

QString ChannelLabel(const TChannelRow &Row)
{
    // Channels are shown 1-based: index 0 reads as number 1.
    const long long number = Row.ChannelIndex + 1LL;
    if (Row.Description.isEmpty())
        return FormatText(LoadStr(TTextId::ChannelNumber), {number});
    return FormatText(LoadStr(TTextId::ChannelWithDescription), {number, Row.Description});
}

QString vstChannelInfoGetText(const TChannelRow &Row, int Tag)
{
    const bool working = Row.State == csWorking;
    // Only the low seven bits of Tag pick the kind; higher bits are ignored here. Voltage, current
    // and working time show only while the channel's state is csWorking; capacity also shows
    // afterwards while it is not zero.
    switch (Tag & 0x7F) {
    case int(vtChannelIndex):
        return ChannelLabel(Row);
    case int(vtUnLoadVoltage):
        if (working)
            return FormatText(QStringLiteral("%.3f"), {Row.Voltage / 1000.0});
        break;
    case int(vtCurrent):
        if (working)
            return QString::number(Row.Current);
        break;
    case int(vtWorkingTime):
        if (working)
            return QString::number(Row.WorkingTime);
        break;
    case int(vtCapacity):
        if (working || Row.Capacity != 0)
            return QString::number(Row.Capacity);
        break;
    default:
        break;
    }
    return LoadStr(TTextId::DataBoxEmptyCell);
}

int TDataBoxModel::rowCount(const QModelIndex &Parent) const
{
    // A flat table: only the invisible root has rows.
    return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDataBoxModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : static_cast<int>(DataBoxColumnTags.size());
}

QVariant TDataBoxModel::data(const QModelIndex &Index, int Role) const
{
    // Rows can shrink under the model, so the row is checked against the current count before
    // indexing.
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const TChannelRow &row = FRows[static_cast<std::size_t>(Index.row())];
    const int tag = DataBoxColumnTags[static_cast<std::size_t>(Index.column())];
    switch (Role) {
    case Qt::DisplayRole:
        return vstChannelInfoGetText(row, tag);
    case Qt::CheckStateRole:
        if (Index.column() == 0)
            return row.Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        // First column left-aligned, value columns right-aligned, all centred vertically.
        return int((Index.column() > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::UserRole:
        // UserRole gives the column's tag, which the delegate passes to ColorBoxOf.
        return tag;
    default:
        return {};
    }
}

bool TDataBoxModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    // Only the check state of the first column is writable; every other edit is refused.
    if (Role != Qt::CheckStateRole || Index.column() != 0 || Index.row() >= rowCount())
        return false;
    TChannelRow &row = FRows[static_cast<std::size_t>(Index.row())];
    row.Checked = Value.toInt() == Qt::Checked;
    // The whole row repaints before OnChecked runs, and the callback sees the row's new Checked
    // value.
    emit dataChanged(Index, index(Index.row(), columnCount() - 1));
    if (OnChecked)
        OnChecked(Index.row());
    return true;
}

QVariant TDataBoxModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= columnCount())
        return {};
    if (Role == Qt::DisplayRole)
        return ValueTokenUnits[static_cast<std::size_t>(DataBoxColumnTags[static_cast<std::size_t>(Section)])];
    if (Role == Qt::TextAlignmentRole)
        return int((Section > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TDataBoxModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (Index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void TDataBoxModel::Reset()
{
    // The rows were rebuilt, so any pending range is dropped and the timer stopped before the
    // reset; otherwise a stale range could be emitted against the new rows.
    FChangeTimer->stop();
    FFirstChanged = FLastChanged = -1;
    beginResetModel();
    endResetModel();
}

TDataBoxModel::TDataBoxModel(TChannelRows &Rows, QObject *Parent) : QAbstractTableModel(Parent), FRows(Rows)
{
    FChangeTimer = new QTimer(this);
    FChangeTimer->setSingleShot(true);
    // A precise timer keeps the paced repaints close to their due time.
    FChangeTimer->setTimerType(Qt::PreciseTimer);
    connect(FChangeTimer, &QTimer::timeout, this, [this] { EmitChanged(); });
}

void TDataBoxModel::RowChanged(int RowIndex)
{
    // A negative or out-of-range index marks all rows. Ranges merge: pending 2..2 plus
    // RowChanged(5) gives 2..5, one signal that also repaints rows 3 and 4.
    const bool all = RowIndex < 0 || RowIndex >= rowCount();
    const int first = all ? 0 : RowIndex;
    const int last = all ? rowCount() - 1 : RowIndex;
    FFirstChanged = FFirstChanged < 0 ? first : std::min(FFirstChanged, first);
    FLastChanged = std::max(FLastChanged, last);
    // A repaint is already scheduled; widening the range is enough.
    if (FChangeTimer->isActive())
        return;
    // The interval is 1000 / 10 = 100 ms; a positive wait from PacedWait defers the emit to the
    // timer, otherwise it emits now.
    const qint64 wait = PacedWait(FLastEmitted, 1000 / RepaintsPerSecond);
    if (wait > 0)
        FChangeTimer->start(int(wait));
    else
        EmitChanged();
}

void TDataBoxModel::FlushChanges()
{
    FChangeTimer->stop();
    EmitChanged();
}

void TDataBoxModel::EmitChanged()
{
    // Nothing pending: no signal, and the pacing clock is not restarted.
    if (FFirstChanged < 0)
        return;
    const int first = FFirstChanged;
    // Rows may have been removed since they were marked, so the range is clamped to the current
    // count; an empty table leaves first above last and nothing is emitted.
    const int last = std::min(FLastChanged, rowCount() - 1);
    FFirstChanged = FLastChanged = -1;
    FLastEmitted.start();
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void TColorBoxDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyledItemDelegate::paint(Painter, Option, Index);
    // Grid lines between cells, as a table of values reads; drawn over the cell's last pixels,
    // so a selected row keeps the style's own colours.
    Painter->save();
    Painter->setPen(GridColor);
    const QRect cell = Option.rect;
    Painter->drawLine(cell.topRight(), cell.bottomRight());
    Painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    Painter->restore();
    // The first column and a delegate without ColorBoxOf get only the grid lines.
    if (!ColorBoxOf || Index.column() == 0)
        return;
    const std::optional<QColor> color = ColorBoxOf(Index.row(), Index.data(Qt::UserRole).toInt());
    if (!color)
        return;
    // The box stands at the cell's left edge; the values are right-aligned beside it.
    const QRect box(Option.rect.left(), Option.rect.top() + 2, 14, 14);
    Painter->save();
    Painter->fillRect(box, *color);
    Painter->setPen(QColor(128, 128, 128));
    Painter->setBrush(Qt::NoBrush);
    // The outline is shrunk by one pixel so it stays inside the filled box.
    Painter->drawRect(box.adjusted(0, 0, -1, -1));
    Painter->restore();
}

TDataBoxView::TDataBoxView(TChannelRows &Rows, QWidget *Parent) : QTreeView(Parent), FRows(Rows)
{
    FModel = new TDataBoxModel(Rows, this);
    FDelegate = new TColorBoxDelegate(this);
    auto *sections = new TDataBoxHeader(Qt::Horizontal, this);
    // As a tree view's own header.
    sections->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHeader(sections);
    setModel(FModel);
    setItemDelegate(FDelegate);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::NoFocus);
    setAllColumnsShowFocus(true);
    // The header is fixed: no sorting clicks, no reordering, a 17-pixel height and no stretched
    // last section, so SizeColumns alone decides the widths.
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(80);
    header()->setFixedHeight(17);
    header()->setStretchLastSection(false);
    // SizeColumns' own resizes also fire sectionResized; FSizing tells them apart, so only a
    // user's resize sets FUserSized, which stays set until BuildDataBox clears it.
    connect(header(), &QHeaderView::sectionResized, this, [this] { FUserSized = FUserSized || !FSizing; });

    TBXpmChannelTitle = new QMenu(this);
    // Its text and icon are filled in each time the popup opens and on ApplyTexts.
    TBXpmiChannelName = TBXpmChannelTitle->addAction(QString());
    TBXpmChannelTitle->addSeparator();
    TBXmmiClearChannelDesc = TBXpmChannelTitle->addAction(LoadStr(TTextId::ClearChannelDescCaption));
    connect(TBXmmiClearChannelDesc, &QAction::triggered, this, [this] { TBXmmiClearChannelDescClick(); });
}

void TDataBoxView::MakeDescriptionEditor()
{
    // Made when first needed: its menu font is one the window shows nowhere else.
    if (TBXpmiChannelDesc)
        return;
    // The editor is a line edit inside a widget action placed before the clear item; Return
    // accepts its text and closes the popup.
    auto *descItem = new QWidgetAction(TBXpmChannelTitle);
    auto *descBox = new QWidget(TBXpmChannelTitle);
    auto *descLayout = new QHBoxLayout(descBox);
    descLayout->setContentsMargins(4, 2, 4, 2);
    auto *descCaption = new QLabel(LoadStr(TTextId::ChannelDescCaption), descBox);
    descCaption->setObjectName(QStringLiteral("ChannelDescCaption"));
    TBXpmiChannelDesc = new QLineEdit(descBox);
    TBXpmiChannelDesc->setFixedWidth(120);
    descLayout->addWidget(descCaption);
    descLayout->addWidget(TBXpmiChannelDesc);
    descItem->setDefaultWidget(descBox);
    TBXpmChannelTitle->insertAction(TBXmmiClearChannelDesc, descItem);
    connect(TBXpmiChannelDesc, &QLineEdit::returnPressed, this, [this] {
        TBXpmiChannelDescAcceptText(TBXpmiChannelDesc->text());
        TBXpmChannelTitle->close();
    });
}

void TDataBoxView::ApplyTexts(const QIcon &ChannelIcon)
{
    TBXpmiChannelName->setIcon(ChannelIcon);
    TBXmmiClearChannelDesc->setText(LoadStr(TTextId::ClearChannelDescCaption));
}

void TDataBoxView::BuildDataBox()
{
    // Updates are off during the reset and resizing so no half-built state is painted.
    setUpdatesEnabled(false);
    FModel->Reset();
    FUserSized = false;
    SizeColumns();
    setUpdatesEnabled(true);
}

void TDataBoxView::SizeColumns()
{
    const int columns = FModel->columnCount();
    // Before the first show the viewport has no size yet: the designed client width holds until
    // the view is laid out.
    const int client = isVisible() ? viewport()->width() : width() - 2 * frameWidth();
    // The width is split into columns+1 shares, the first column taking two: a client width of 600
    // with 5 columns gives 100 each and 200 for the first.
    const int width = client / (columns + 1);
    FSizing = true;
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, c == 0 ? 2 * width : width);
    FSizing = false;
}

void TDataBoxView::resizeEvent(QResizeEvent *Event)
{
    QTreeView::resizeEvent(Event);
    // The window is fitted to the desktop after its first show, and again once the window
    // manager's frame is known: the columns follow until the user sizes one.
    if (!FUserSized)
        SizeColumns();
}

void TDataBoxView::showEvent(QShowEvent *Event)
{
    QTreeView::showEvent(Event);
    if (!FUserSized)
        SizeColumns();
}

void TDataBoxView::contextMenuEvent(QContextMenuEvent *Event)
{
    // A row is the channel's: its popup opens on the press, and the dock's menu does not open
    // over it. Below the rows the dock's menu opens.
    if (indexAt(Event->pos()).isValid())
        Event->accept();
    else
        Event->ignore();
}

QRect TDataBoxView::CheckBoxRect(const QModelIndex &Index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(Index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The check indicator's rectangle as the style lays it out for this cell, so presses on the
    // box itself can be told apart.
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void TDataBoxView::mousePressEvent(QMouseEvent *Event)
{
    // Runs before the base handler, so PopupRow is reset on every press and a right press selects
    // its row before the popup opens.
    vstChannelInfoMouseDown(Event, false);
    QTreeView::mousePressEvent(Event);
}

void TDataBoxView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    vstChannelInfoMouseDown(Event, true);
    QTreeView::mouseDoubleClickEvent(Event);
}

void TDataBoxView::vstChannelInfoMouseDown(QMouseEvent *Event, bool DoubleClick)
{
    PopupRow = -1;
    // Only a right press or a double click can open the popup.
    if (Event->button() != Qt::RightButton && !DoubleClick)
        return;
    const QPoint at = Event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // A press outside a row, on a value column, or on the check box is left to the base handler,
    // so checking a row never opens the popup.
    if (!index.isValid() || index.column() != 0 || CheckBoxRect(index).contains(at))
        return;
    const TChannelRow &row = FRows[static_cast<std::size_t>(index.row())];
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The popup's title shows only the channel number; the description goes into the editor.
    TBXpmiChannelName->setText(FormatText(LoadStr(TTextId::ChannelNumber), {row.ChannelIndex + 1LL}));
    MakeDescriptionEditor();
    TBXpmiChannelDesc->setText(row.Description);
    PopupRow = index.row();
    TBXpmChannelTitle->popup(viewport()->mapToGlobal(at));
    // Typing names the channel at once.
    TBXpmiChannelDesc->setFocus(Qt::PopupFocusReason);
}

void TDataBoxView::TBXpmiChannelDescAcceptText(const QString &NewText)
{
    // The popup's row may be gone after the rows were rebuilt, so it is checked against the
    // current count.
    if (PopupRow < 0 || PopupRow >= static_cast<int>(FRows.size()))
        return;
    FRows[static_cast<std::size_t>(PopupRow)].Description = NewText;
    // The row's repaint goes through the paced path like any value change.
    FModel->RowChanged(PopupRow);
    if (OnDescriptionChanged)
        OnDescriptionChanged();
}

// Clearing is accepting an empty description.
void TDataBoxView::TBXmmiClearChannelDescClick() { TBXpmiChannelDescAcceptText(QString()); }
