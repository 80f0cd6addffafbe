/*
 * Runs the options dialog: a list of five pages on the left, with one page frame shown at a time
 * on the right. Most controls act on the live chart at once through TOptionHost. Axis ends, line
 * colour and width, the page width and the tray flag reach the host as the user changes them. The
 * unattended flags, the language and the alert and live-page settings are read only on OK.
 * ShowOptionsDialog builds the widgets, runs FillFromHost to load values and texts with signals
 * blocked, and then calls exec; OK collects everything from the host and the widgets and writes it
 * to the settings store.
 */
#include "Option.h"

#include "ChartSettings.h"
#include "ColorPicker.h"
#include "Constant.h"
#include "SvgIcon.h"
#include "resources/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// Every owner-drawn row is 16 pixels high, whatever the font.
constexpr int ItemHeight = 16;
// List icons are drawn 16 pixels square, and the row text starts 2 pixels past them.
constexpr int GlyphPixels = 16;

// How the range edits work for one kind of axis.
struct TRangeEditSettings {
    TTextId Format;
    int Decimals;
    double Increment;
    double Ceiling; // of the maximum edit
};

// Voltage edits show three decimals and step by 0.1 up to 2.495; current steps by 50 up to 1200;
// every other kind uses the capacity settings.
TRangeEditSettings RangeEditSettingsOf(TValueToken Kind)
{
    switch (Kind) {
    case vtUnLoadVoltage:
        return {TTextId::OptionEditFormatVoltage, 3, 0.1, 2.495};
    case vtCurrent:
        return {TTextId::OptionEditFormatCurrent, 0, 50, 1200};
    default:
        return {TTextId::OptionEditFormatCapacity, 0, 100, 4400};
    }
}

// The unit part of a display format such as "0.000 V": everything from its first space.
QString FormatSuffix(const QString &Format)
{
    // The space is kept, so "0.000 V" gives " V", which separates the number from the unit in the
    // spin box; a format without a space gives no suffix.
    const qsizetype space = Format.indexOf(QLatin1Char(' '));
    return space < 0 ? QString() : Format.mid(space);
}

// List items drawn by the dialog: the item rectangle filled with the selection or window
// colour, then whatever DrawItem paints into it with the matching text pen.
class TOwnerDrawDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set by the owner after construction; while it is empty only the background is painted. Row
    // is the model row, and Text is the item's display text.
    std::function<void(QPainter &, const QRect &, int Row, const QString &Text)> DrawItem;

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool selected = Option.state & QStyle::State_Selected;
        // save and restore keep DrawItem's pen, brush and font changes from reaching the view's
        // next item.
        Painter->save();
        Painter->fillRect(Option.rect, Option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        Painter->setPen(Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        Painter->setFont(Option.font);
        if (DrawItem)
            DrawItem(*Painter, Option.rect, Index.row(), Index.data(Qt::DisplayRole).toString());
        Painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const override
    {
        // The width follows the view, and the height is fixed, so every row takes ItemHeight
        // whatever its text.
        return {Option.rect.width(), ItemHeight};
    }
};

void DrawItemText(QPainter &Painter, const QRect &Rect, int Left, const QString &Text)
{
    // Left is the room kept for the icon; the text starts 2 pixels below the row's top and is kept
    // to one line.
    Painter.drawText(QRect(Rect.left() + Left, Rect.top() + 2, Rect.width() - Left, Rect.height() - 2),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Text);
}

// The line list's colour square: 12 by 12 pixels at (2, 2), outlined with the current pen.
void DrawLineSwatch(QPainter &Painter, const QRect &Rect, const QColor &Color)
{
    // The brush is put back after drawing, because the same painter goes on to draw the row's
    // text.
    const QBrush brush = Painter.brush();
    Painter.setBrush(Color);
    Painter.drawRect(Rect.left() + 2, Rect.top() + 2, 11, 11);
    Painter.setBrush(brush);
}

QFrame *NewPage(QWidget *Parent)
{
    auto *page = new QFrame(Parent);
    page->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    // Every page has the same geometry, so the pages stack and lstItemsClick shows one of them by
    // hiding the rest.
    page->setGeometry(160, 48, 273, 217);
    return page;
}

QLabel *NewLabel(QWidget *Parent, int Left, int Top, QWidget *Buddy)
{
    // "*" stands until ApplyTexts sets the translated caption; the buddy makes the label's
    // mnemonic move focus to the edit.
    auto *label = new QLabel(QStringLiteral("*"), Parent);
    label->move(Left, Top);
    label->setBuddy(Buddy);
    return label;
}

} // namespace

TfrmOption::TfrmOption(TOptionHost &Host, QWidget *Owner) : QDialog(Owner), FHost(Host)
{
    setFont(DialogFont());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(438, 323);

    lstItems = new QListWidget(this);
    lstItems->setAccessibleName(LoadStr(TTextId::AccessibleOptionPages));
    lstItems->setGeometry(8, 8, 145, 260);
    lstItems->setUniformItemSizes(true);
    auto *pageItems = new TOwnerDrawDelegate(lstItems);
    // ImageList is empty until FillFromHost, so rows drawn earlier have text only; row n takes
    // icon n.
    pageItems->DrawItem = [this](QPainter &Painter, const QRect &Rect, int Row, const QString &Text) {
        if (Row >= 0 && Row < ImageList.size())
            Painter.drawPixmap(Rect.topLeft(), ImageList[Row].pixmap(GlyphPixels, GlyphPixels));
        DrawItemText(Painter, Rect, GlyphPixels + 2, Text);
    };
    lstItems->setItemDelegate(pageItems);

    tbxlblTitle = new QLabel(this);
    tbxlblTitle->setGeometry(160, 8, 273, 33);
    tbxlblTitle->setAutoFillBackground(true);
    QPalette title = tbxlblTitle->palette();
    title.setColor(QPalette::Window, QColor(128, 128, 128));
    title.setColor(QPalette::WindowText, Qt::black);
    tbxlblTitle->setPalette(title);
    QFont titleFont = font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    tbxlblTitle->setFont(titleFont);
    tbxlblTitle->setContentsMargins(8, 0, 8, 0);
    tbxlblTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    CreatePages();

    Bevel = new QFrame(this);
    Bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel->setGeometry(8, 272, 425, 9);

    btnOk = new QPushButton(QStringLiteral("*"), this);
    btnOk->setGeometry(280, 292, 75, 23);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("*"), this);
    btnCancel->setGeometry(360, 292, 75, 23);

    connect(lstItems, &QListWidget::currentRowChanged, this, [this] { lstItemsClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // Cancel only rejects; nothing is written to the settings store.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOption::~TfrmOption() = default;

void TfrmOption::CreatePages()
{
    // The frames come first because each page builder below parents its widgets on them.
    pnl1 = NewPage(this);
    pnl2 = NewPage(this);
    pnl3 = NewPage(this);
    pnlAlerts = NewPage(this);
    pnlLivePage = NewPage(this);
    CreateAxesPage();
    CreateLinesPage();
    CreateMiscPage();
    CreateAlertsPage();
    CreateLivePage();
}

void TfrmOption::CreateAxesPage()
{
    cbbAxis = new QComboBox(pnl1);
    cbbAxis->setGeometry(8, 16, 257, 22);
    cbbAxis->setIconSize(QSize(GlyphPixels, GlyphPixels));
    auto *axisItems = new TOwnerDrawDelegate(cbbAxis);
    // The picture comes from the host by the axis's value-kind index plus 10, the same number
    // FillFromHost uses for the item's own icon.
    axisItems->DrawItem = [this](QPainter &Painter, const QRect &Rect, int Row, const QString &Text) {
        if (Row < 0 || Row >= FHost.AxisCount())
            return;
        const QIcon icon = FHost.Icon(ValueTokenIndex(FHost.AxisKind(Row)) + 10);
        Painter.drawPixmap(Rect.topLeft(), icon.pixmap(GlyphPixels, GlyphPixels));
        DrawItemText(Painter, Rect, GlyphPixels + 2, Text);
    };
    cbbAxis->setItemDelegate(axisItems);

    edtMinValue = new QDoubleSpinBox(pnl1);
    edtMinValue->setGeometry(120, 52, 97, 20);
    edtMinValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The minimum edit never goes below zero; its top, and the maximum edit's floor, follow the
    // other edit's value.
    edtMinValue->setMinimum(0);
    edtMaxValue = new QDoubleSpinBox(pnl1);
    edtMaxValue->setGeometry(120, 92, 97, 20);
    edtMaxValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblMinValue = NewLabel(pnl1, 16, 56, edtMinValue);
    lblMaxValue = NewLabel(pnl1, 16, 96, edtMaxValue);

    connect(cbbAxis, &QComboBox::currentIndexChanged, this, [this] { cbbAxisChange(); });
    connect(edtMinValue, &QDoubleSpinBox::valueChanged, this, [this](double Value) {
        // Edits made while FAxisIndex is negative reach no axis; cbbAxisChange sets it when an
        // axis is chosen.
        if (FAxisIndex < 0)
            return;
        // The host's axis changes at once, and then the bounds of both edits follow the new value.
        FHost.SetAxisMinimum(FAxisIndex, Value);
        FitRangeBounds();
    });
    connect(edtMaxValue, &QDoubleSpinBox::valueChanged, this, [this](double Value) {
        if (FAxisIndex < 0)
            return;
        FHost.SetAxisMaximum(FAxisIndex, Value);
        FitRangeBounds();
    });
}

void TfrmOption::CreateLinesPage()
{
    cbbLine = new QComboBox(pnl2);
    cbbLine->setGeometry(8, 16, 257, 22);
    cbbLine->setIconSize(QSize(GlyphPixels, GlyphPixels));
    auto *lineItems = new TOwnerDrawDelegate(cbbLine);
    lineItems->DrawItem = [this](QPainter &Painter, const QRect &Rect, int Row, const QString &Text) {
        if (Row >= 0 && Row < FHost.SeriesCount())
            DrawLineSwatch(Painter, Rect, FHost.SeriesColor(Row));
        DrawItemText(Painter, Rect, 16, Text);
    };
    cbbLine->setItemDelegate(lineItems);

    btnLineColor = new TColorPickerButton(pnl2);
    btnLineColor->setGeometry(120, 52, 97, 22);
    edtLineWidth = new QSpinBox(pnl2);
    edtLineWidth->setGeometry(120, 92, 97, 20);
    edtLineWidth->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only the widths that ReadLinePen accepts, 1 to 10, can be entered.
    edtLineWidth->setRange(MinLineWidth, MaxLineWidth);
    edtLineWidth->setValue(1);
    edtLineWidth->setAutoFillBackground(true);
    lblLineColor = NewLabel(pnl2, 16, 56, btnLineColor);
    lblLineWidth = NewLabel(pnl2, 16, 96, edtLineWidth);

    connect(cbbLine, &QComboBox::currentIndexChanged, this, [this] { cbbLineChange(); });
    // The picker reports through its OnChange callback, not through a signal.
    btnLineColor->OnChange = [this](const QColor &Color) { btnLineColorChange(Color); };
    connect(edtLineWidth, &QSpinBox::valueChanged, this, [this](int Width) {
        // The new width goes to the series now chosen in the line list, with no choice (-1)
        // ignored, and the open list is repainted.
        const int series = cbbLine->currentIndex();
        if (series < 0)
            return;
        FHost.SetSeriesPenWidth(series, Width);
        cbbLine->view()->viewport()->update();
    });
}

void TfrmOption::CreateMiscPage()
{
    edtPageWidth = new QSpinBox(pnl3);
    edtPageWidth->setGeometry(120, 12, 97, 20);
    edtPageWidth->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtPageWidth->setSingleStep(5);
    // The same 1 to 1440 minutes that ReadPageSamples accepts, in steps of five.
    edtPageWidth->setRange(1, LongestPageMinutes);
    edtPageWidth->setValue(1);
    lblPageWidth = NewLabel(pnl3, 16, 16, edtPageWidth);
    chkMinToTray = new QCheckBox(QStringLiteral("*"), pnl3);
    chkMinToTray->setGeometry(16, 48, 249, 17);
    int top = 72;
    // The three unattended boxes are stacked 24 pixels apart, at y 72, 96 and 120.
    for (QCheckBox **box : {&chkNotifyChargeDone, &chkKeepAwake, &chkReconnect}) {
        *box = new QCheckBox(QStringLiteral("*"), pnl3);
        (*box)->setGeometry(16, top, 249, 17);
        top += 24;
    }
    // Texts are chosen once at start: the choice is stored and waits for the next one.
    cbbLanguage = new QComboBox(pnl3);
    cbbLanguage->setGeometry(120, 152, 120, 20);
    lblLanguage = NewLabel(pnl3, 16, 156, cbbLanguage);
    lblLanguageNextStart = new QLabel(pnl3);
    lblLanguageNextStart->setGeometry(16, 180, 249, 17);

    connect(edtPageWidth, &QSpinBox::valueChanged, this, [this](int Minutes) {
        // The page width reaches the chart at once and its scrolling is recomputed; the edit's
        // range keeps the value within 16 bits.
        FHost.SetPageWidth(static_cast<std::uint16_t>(Minutes));
        FHost.UpdateChartScroll(0);
    });
    // clicked fires only on a user's click, so setChecked in FillFromHost does not reach the host.
    connect(chkMinToTray, &QCheckBox::clicked, this, [this](bool Checked) { FHost.SetTrayActive(Checked); });
}

void TfrmOption::FillFromHost()
{
    ImageList.clear();
    // One icon per page row in page-list order: the three app icons, then the alerts and live-page
    // pictures.
    for (int icon : {26, 27, 28})
        ImageList << LoadAppIcon(icon);
    ImageList << MakeSvgIcon(QStringLiteral(":/icons/alerts.svg"));
    ImageList << MakeSvgIcon(QStringLiteral(":/icons/live-page.svg"));

    // Blocking these signals keeps filling from running the change handlers, which would write to
    // the host; the handlers that are needed are called by hand instead, and the blockers last
    // until the function returns.
    const QSignalBlocker pages(lstItems);
    const QSignalBlocker axes(cbbAxis);
    const QSignalBlocker lines(cbbLine);
    const QSignalBlocker pageWidth(edtPageWidth);
    lstItems->clear();
    for (TTextId page : {TTextId::OptionAxesPage, TTextId::OptionLinesPage, TTextId::OptionMiscPage,
                         TTextId::OptionAlertsPage, TTextId::OptionLivePagePage})
        lstItems->addItem(LoadStr(page));
    if (lstItems->count() > 0)
        lstItems->setCurrentRow(0);

    cbbAxis->clear();
    for (int axis = 0; axis < FHost.AxisCount(); ++axis) {
        const TValueToken kind = FHost.AxisKind(axis);
        // The item's icon and the delegate's picture use the same index; the name comes from
        // ValueTokenNames, so LoadConstantTables must have run first.
        cbbAxis->addItem(FHost.Icon(ValueTokenIndex(kind) + 10),
                         ValueTokenNames[static_cast<std::size_t>(ValueTokenIndex(kind))]);
    }
    if (cbbAxis->count() > 0) {
        cbbAxis->setCurrentIndex(0);
        // Called directly because the blocked signal would not run it; it sets FAxisIndex and
        // fills both range edits for axis 0.
        cbbAxisChange();
    }

    cbbLine->clear();
    for (int series = 0; series < FHost.SeriesCount(); ++series) {
        cbbLine->addItem(FHost.SeriesTitle(series));
        // Each series gets its swatch as soon as its item exists, since UpdateLineItem addresses
        // the item by index.
        UpdateLineItem(series);
    }
    if (cbbLine->count() > 0) {
        cbbLine->setCurrentIndex(0);
        cbbLineChange();
    }

    edtPageWidth->setSuffix(FormatSuffix(LoadStr(TTextId::OptionPageWidthFormat)));
    // The host's page samples go back to whole minutes, so 150 samples show as 10.
    edtPageWidth->setValue(static_cast<int>(SamplesToMinutes(FHost.PageSamples())));
    chkMinToTray->setChecked(FHost.TrayActive());
    const TUnattendedOptions unattended = FHost.UnattendedOptions();
    chkNotifyChargeDone->setChecked(unattended.NotifyChargeDone);
    chkKeepAwake->setChecked(unattended.KeepAwake);
    chkReconnect->setChecked(unattended.Reconnect);
    {
        const QSignalBlocker language(cbbLanguage);
        cbbLanguage->clear();
        cbbLanguage->addItem(LoadStr(TTextId::OptionLanguageChinese), static_cast<int>(TTextLanguage::tlChinese));
        cbbLanguage->addItem(LoadStr(TTextId::OptionLanguageEnglish), static_cast<int>(TTextLanguage::tlEnglish));
        // LoadTextLanguage returns one of the two values added here, so findData always finds a
        // row.
        cbbLanguage->setCurrentIndex(cbbLanguage->findData(static_cast<int>(LoadTextLanguage())));
    }
    FillAlertsPage();
    FillLivePage();

    // Texts come last; lstItemsClick then sets the title and shows page 0, which the blocked list
    // signal did not do.
    ApplyTexts();
    lstItemsClick();
    lstItems->setFocus();
}

void TfrmOption::ApplyTexts()
{
    setWindowTitle(LoadStr(TTextId::OptionCaption));
    btnOk->setText(LoadStr(TTextId::OptionOkCaption));
    btnCancel->setText(LoadStr(TTextId::OptionCancelCaption));
    lblMinValue->setText(LoadStr(TTextId::OptionMinValueCaption));
    lblMaxValue->setText(LoadStr(TTextId::OptionMaxValueCaption));
    lblLineColor->setText(LoadStr(TTextId::OptionLineColorCaption));
    btnLineColor->setToolTip(LoadStr(TTextId::OptionMoreColorsCaption));
    btnLineColor->SetMoreCaption(LoadStr(TTextId::OptionMoreColorsCaption));
    lblLineWidth->setText(LoadStr(TTextId::OptionLineWidthCaption));
    lblPageWidth->setText(LoadStr(TTextId::OptionPageWidthCaption));
    chkMinToTray->setText(LoadStr(TTextId::OptionMinToTrayCaption));
    chkNotifyChargeDone->setText(LoadStr(TTextId::OptionNotifyChargeDoneCaption));
    chkKeepAwake->setText(LoadStr(TTextId::OptionKeepAwakeCaption));
    chkReconnect->setText(LoadStr(TTextId::OptionReconnectCaption));
    lblLanguage->setText(LoadStr(TTextId::OptionLanguageCaption));
    lblLanguageNextStart->setText(LoadStr(TTextId::OptionLanguageNextStart));
    // Labels are placed by their top-left corner only; adjustSize gives each the size of its new
    // caption.
    for (QLabel *label : {lblMinValue, lblMaxValue, lblLineColor, lblLineWidth, lblPageWidth, lblLanguage})
        label->adjustSize();
    ApplyLivePageTexts();
}

void TfrmOption::lstItemsClick()
{
    const int page = lstItems->currentRow();
    if (QListWidgetItem *item = lstItems->currentItem())
        tbxlblTitle->setText(item->text());
    // The order matches the page list rows; a row of -1 hides every page.
    QFrame *panels[] = {pnl1, pnl2, pnl3, pnlAlerts, pnlLivePage};
    for (int i = 0; i < std::ssize(panels); ++i)
        panels[i]->setVisible(i == page);
    // raise keeps the shown page above the other stacked frames.
    if (page >= 0 && page < std::ssize(panels))
        panels[page]->raise();
}

void TfrmOption::cbbAxisChange()
{
    const int axis = cbbAxis->currentIndex();
    if (axis < 0 || axis >= FHost.AxisCount())
        return;
    FAxisIndex = axis;
    const double minimum = FHost.AxisMinimum(axis);
    const double maximum = FHost.AxisMaximum(axis);
    const TRangeEditSettings settings = RangeEditSettingsOf(FHost.AxisKind(axis));
    const QString suffix = FormatSuffix(LoadStr(settings.Format));
    // Filling the edits must not move the axis.
    const QSignalBlocker blockMin(edtMinValue);
    const QSignalBlocker blockMax(edtMaxValue);
    for (QDoubleSpinBox *edit : {edtMinValue, edtMaxValue}) {
        edit->setSuffix(suffix);
        edit->setDecimals(settings.Decimals);
        edit->setSingleStep(settings.Increment);
    }
    // The minimum edit's top is set before its value, so the value is not clamped by bounds left
    // from the previous axis; the maximum edit likewise gets its floor before its value.
    edtMinValue->setMaximum(maximum);
    edtMinValue->setValue(minimum);
    // An axis reaching above the kind's ceiling keeps its maximum: the ceiling gives way.
    edtMaxValue->setMaximum(std::max(settings.Ceiling, maximum));
    edtMaxValue->setMinimum(minimum);
    edtMaxValue->setValue(maximum);
    // The bounds are then narrowed to keep the two values at least one step apart.
    FitRangeBounds();
}

void TfrmOption::FitRangeBounds()
{
    const double minimum = edtMinValue->value();
    const double maximum = edtMaxValue->value();
    // Both edits were given the same step in cbbAxisChange, so the minimum edit's step serves for
    // both.
    const double increment = edtMinValue->singleStep();
    // The bounds never move a value: the axis follows only what the user enters.
    const QSignalBlocker blockMin(edtMinValue);
    const QSignalBlocker blockMax(edtMaxValue);
    // With voltage values 1.0 and 1.8 and a step of 0.1, the minimum edit may reach 1.7 and the
    // maximum edit may fall to 1.1. When the values are closer than a step, say 1.0 and 1.05, max
    // and min keep each bound at the edit's own value, 1.0 and 1.05.
    edtMinValue->setMaximum(std::max(minimum, maximum - increment));
    edtMaxValue->setMinimum(std::min(maximum, minimum + increment));
}

void TfrmOption::cbbLineChange()
{
    const int series = cbbLine->currentIndex();
    if (series < 0 || series >= FHost.SeriesCount())
        return;
    btnLineColor->SetColor(FHost.SeriesColor(series));
    {
        // The blocker keeps the host's own width from being written back to it.
        const QSignalBlocker blocker(edtLineWidth);
        edtLineWidth->setValue(FHost.SeriesPenWidth(series));
    }
    // Only line series use a width, so for other series the edit and its label are disabled.
    const bool line = FHost.SeriesIsLine(series);
    lblLineWidth->setEnabled(line);
    edtLineWidth->setEnabled(line);
    // The window colour while editable, the button face while not.
    const QColor background = palette().color(QPalette::Active, line ? QPalette::Base : QPalette::Button);
    QPalette palette = edtLineWidth->palette();
    palette.setColor(QPalette::All, QPalette::Base, background);
    edtLineWidth->setPalette(palette);
}

void TfrmOption::btnLineColorChange(const QColor &Color)
{
    const int series = cbbLine->currentIndex();
    if (series < 0 || series >= FHost.SeriesCount())
        return;
    FHost.SetSeriesColor(series, Color);
    // RepaintDataBox shows the new colour at once, and UpdateLineItem redraws the list swatch from
    // the colour the host now returns.
    FHost.RepaintDataBox();
    UpdateLineItem(series);
}

void TfrmOption::UpdateLineItem(int SeriesIndex)
{
    QPixmap swatch(GlyphPixels, GlyphPixels);
    // The swatch is drawn on a transparent 16 by 16 pixmap with the text colour as its outline,
    // the same look the delegate gives list rows.
    swatch.fill(Qt::transparent);
    {
        QPainter painter(&swatch);
        painter.setPen(palette().color(QPalette::Text));
        DrawLineSwatch(painter, swatch.rect(), FHost.SeriesColor(SeriesIndex));
    }
    cbbLine->setItemIcon(SeriesIndex, QIcon(swatch));
    cbbLine->view()->viewport()->update();
}

void TfrmOption::btnOkClick()
{
    // When the alerts page refuses its values, the dialog stays open and nothing is written.
    if (!TakeAlertsPage())
        return;
    TChartSettingsValues values;
    // Axis ranges and pens come from the host, which already holds every edit made on the pages.
    for (int axis = 0; axis < FHost.AxisCount(); ++axis)
        values.Axes.push_back({FHost.AxisKind(axis), {FHost.AxisMinimum(axis), FHost.AxisMaximum(axis)}});
    for (int series = 0; series < FHost.SeriesCount(); ++series)
        values.Lines.push_back({ToStoredColor(FHost.SeriesColor(series)), FHost.SeriesPenWidth(series)});
    values.PageWidthMinutes = edtPageWidth->value();
    values.MinToTray = chkMinToTray->isChecked();
    values.Unattended = {chkNotifyChargeDone->isChecked(), chkKeepAwake->isChecked(), chkReconnect->isChecked()};
    values.Language = static_cast<TTextLanguage>(cbbLanguage->currentData().toInt());
    // The unattended flags reach the host before the store is written, so they apply even if
    // saving fails.
    FHost.SetUnattendedOptions(values.Unattended);
    // The writer has told the user of any failure; the dialog closes all the same.
    WriteChartSettings(values, this);
    const TLivePageOptions livePage = LivePageValues();
    // The live-page options go to the host and are then stored on their own, with their own
    // failure warning.
    FHost.SetLivePageOptions(livePage);
    StoreLivePageOptions(livePage, this);
    accept();
}

int ShowOptionsDialog(TOptionHost &Host, QWidget *Owner)
{
    // The result is exec's: accepted after OK, rejected after Cancel or closing.
    TfrmOption dialog(Host, Owner);
    dialog.FillFromHost();
    return dialog.exec();
}
