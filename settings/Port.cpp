/*
 * A fixed-size dialog lists the COM port numbers that the availability test accepts and lets the
 * user choose one of them, as with radio buttons, then reports the choice as a TSelectPorts value.
 * The constructor builds the widgets, sets their texts and fills the list; the Refresh button
 * clears and refills it with the list's signals blocked. Every check-state change goes through
 * vstPortListChecked, which uses FCheckedNode and the FChecking guard to keep at most one row
 * checked. OK turns the checked row into a confirmed result, and Cancel or an empty list gives a
 * cancelled one. ShowPortDialog runs the dialog modally and returns that result.
 */
#include "Port.h"

#include "Constant.h"
#include "resources/Texts.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QTreeWidget>

namespace {

// Item data role that holds each row's port number, so CheckedPorts reads the number back without
// parsing the row's displayed text.
constexpr int PortNumberRole = Qt::UserRole;

// Draws the list's check indicators as radio buttons: one port is chosen, not several.
class TRadioCheckStyle : public QProxyStyle
{
public:
    // Only the item view's check indicator is replaced: its option is copied into a button option
    // and drawn as a radio indicator. Every other primitive goes to the base style unchanged.
    void drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                       const QWidget *Widget) const override
    {
        if (Element == PE_IndicatorItemViewItemCheck) {
            QStyleOptionButton radio;
            // Assigns only the QStyleOption base part (state, rect, palette and so on), so the
            // fields specific to buttons keep their defaults.
            radio.QStyleOption::operator=(*Option);
            // A radio button has no partial state, so the tristate flag is cleared before drawing.
            radio.state &= ~State_NoChange;
            QProxyStyle::drawPrimitive(PE_IndicatorRadioButton, &radio, Painter, Widget);
            return;
        }
        QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
    }
};

} // namespace

// The result holds the confirmed marker, then the count cast to 16 bits, then the port numbers.
// For ports {3, 7} it is {SelectPortsConfirmed, 2, 3, 7}.
TSelectPorts ConfirmedPorts(const std::vector<std::uint16_t> &Ports)
{
    TSelectPorts result{SelectPortsConfirmed, static_cast<std::uint16_t>(Ports.size())};
    result.insert(result.end(), Ports.begin(), Ports.end());
    return result;
}

// A cancelled result is the cancelled marker with a count of zero and no port numbers after it.
TSelectPorts CancelledPorts() { return {SelectPortsCancelled, 0}; }

// Asks the test about each number from 1 through HighestComNumber in ascending order, so the
// result is sorted and has no duplicates. It is empty when the test accepts none.
std::vector<std::uint16_t> AvailablePortNumbers(const TPortAvailability &Available)
{
    std::vector<std::uint16_t> numbers;
    for (int number = 1; number <= HighestComNumber; ++number) {
        if (Available(number))
            numbers.push_back(static_cast<std::uint16_t>(number));
    }
    return numbers;
}

// Tool tip for a row: the device path, with the adapter description on a second line only when
// that description is not empty.
QString PortNodeHint(const TComPortSnapshot &Ports, int Number)
{
    QString hint = Ports.DevicePath(Number);
    const QString adapter = Ports.Description(Number);
    if (!adapter.isEmpty())
        hint += QLatin1Char('\n') + adapter;
    return hint;
}

// The order of these calls matters. SetTexts needs the widgets made by CreateDesign, and
// RefreshPortList needs FNodeImage, which SetTexts loads.
TfrmPort::TfrmPort(QWidget *Owner, TPortAvailability Available)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      FAvailable(std::move(Available))
{
    setObjectName(QStringLiteral("frmPort"));
    CreateDesign();
    SetTexts();
    RefreshPortList();
}

void TfrmPort::CreateDesign()
{
    setFont(DialogFont());
    // Every child widget is placed at fixed pixel positions inside this fixed size, so moving or
    // resizing one may mean adjusting the others.
    setFixedSize(319, 286);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(9, 9, 32, 32);

    lblDesc = new QLabel(this);
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    lblDesc->setGeometry(48, 8, 265, 49);
    lblDesc->setWordWrap(true);
    lblDesc->setTextFormat(Qt::RichText);
    lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    vstPortList = new QTreeWidget(this);
    vstPortList->setObjectName(QStringLiteral("vstPortList"));
    vstPortList->setGeometry(48, 64, 264, 185);
    vstPortList->setHeaderHidden(true);
    vstPortList->setColumnCount(1);
    vstPortList->setRootIsDecorated(false);
    vstPortList->setSelectionMode(QAbstractItemView::SingleSelection);
    vstPortList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstPortList->setAllColumnsShowFocus(true);
    // QWidget::setStyle does not take ownership, so the style is parented to the list and is
    // deleted with it.
    auto *radioStyle = new TRadioCheckStyle;
    radioStyle->setParent(vstPortList);
    vstPortList->setStyle(radioStyle);
    // Check changes from clicks and from code both arrive here, so the single-choice rule also
    // holds for the setCheckState calls in the lambdas below.
    connect(vstPortList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Node) { vstPortListChecked(Node); });
    // A click on a row chooses its port, as in a list of radio buttons; a double click also
    // confirms. Moving through the rows with the keys only selects.
    connect(vstPortList, &QTreeWidget::itemClicked, this,
            [](QTreeWidgetItem *Node) { Node->setCheckState(0, Qt::Checked); });
    // The row is checked before btnOKClick runs, so CheckedPorts finds it.
    connect(vstPortList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Node) {
        Node->setCheckState(0, Qt::Checked);
        btnOKClick();
    });

    btnRefresh = new QPushButton(this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setGeometry(48, 256, 75, 23);
    // Only OK is the default button, so Enter confirms; it never refreshes or cancels.
    btnRefresh->setAutoDefault(false);
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(152, 256, 75, 23);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(240, 256, 75, 23);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmPort::SetTexts()
{
    setWindowTitle(LoadStr(TTextId::PortCaption));
    // The empty line between the two sentences is a quarter line high, so that both fit the
    // label's four lines of "宋体" also in the taller fallback CJK fonts.
    lblDesc->setText(QStringLiteral("<p style=\"margin:0\">%1</p><p style=\"margin-top:%2px; margin-bottom:0\">%3</p>")
                         .arg(LoadStr(TTextId::PortDescription).toHtmlEscaped(),
                              QString::number(lblDesc->fontMetrics().lineSpacing() / 4),
                              LoadStr(TTextId::PortDescriptionHint).toHtmlEscaped()));
    btnRefresh->setText(LoadStr(TTextId::PortRefreshCaption));
    btnOK->setText(LoadStr(TTextId::PortOkCaption));
    btnCancel->setText(LoadStr(TTextId::PortCancelCaption));
    // Icon 0 becomes the dialog's logo, and icon 1 is kept in FNodeImage for every port row.
    imgLogo->setPixmap(LoadAppIcon(0).pixmap(32, 32));
    // The logo is a bare picture, so it gets the application title as its accessible name.
    imgLogo->setAccessibleName(LoadStr(TTextId::AppTitle));
    vstPortList->setAccessibleName(LoadStr(TTextId::AccessiblePortList));
    FNodeImage = LoadAppIcon(1);
}

void TfrmPort::RefreshPortList()
{
    // Painting is off during the rebuild so the list is laid out once. The signal blocker keeps
    // clear() and the new rows' setCheckState calls from reaching vstPortListChecked.
    vstPortList->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(vstPortList);
        // FCheckedNode is reset before clear() deletes the items, so it never points at a deleted
        // row. After a refresh no port is chosen.
        FCheckedNode = nullptr;
        vstPortList->clear();
        FillPortList();
    }
    vstPortList->setUpdatesEnabled(true);
}

void TfrmPort::FillPortList()
{
    const QString nameFormat = LoadStr(TTextId::PortName);
    // One snapshot serves both the default availability test and every row's tool tip, so within
    // one refill they describe the same port state.
    const TComPortSnapshot ports;
    // With no test given, the snapshot's own IsAvailable is used. The lambda captures the snapshot
    // by reference and is called only within this function.
    const TPortAvailability available =
        FAvailable ? FAvailable : [&ports](int Number) { return ports.IsAvailable(Number); };
    for (const std::uint16_t number : AvailablePortNumbers(available)) {
        auto *node = new QTreeWidgetItem(vstPortList);
        // The text-table entry is a printf-style pattern that takes the port number as an int. It
        // is passed as UTF-8 because asprintf takes a char pointer.
        node->setText(0, QString::asprintf(nameFormat.toUtf8().constData(), int{number}));
        node->setData(0, PortNumberRole, number);
        node->setIcon(0, FNodeImage);
        node->setToolTip(0, PortNodeHint(ports, number));
        // Rows can be selected and checked but not edited.
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A check indicator appears only once a row has a check state, so each row is given an
        // explicit unchecked state.
        node->setCheckState(0, Qt::Unchecked);
    }
}

// Walks the rows in list order. Because vstPortListChecked keeps at most one row checked, the
// result holds zero or one port.
std::vector<std::uint16_t> TfrmPort::CheckedPorts() const
{
    std::vector<std::uint16_t> ports;
    for (int i = 0; i < vstPortList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *node = vstPortList->topLevelItem(i);
        if (node->checkState(0) == Qt::Checked)
            ports.push_back(static_cast<std::uint16_t>(node->data(0, PortNumberRole).toUInt()));
    }
    return ports;
}

// FChecking stops the re-entry caused by this method's own setCheckState calls. Checking a row
// unchecks the previously chosen one and makes the new row FCheckedNode. Unchecking the chosen row
// checks it again, so the user can move the choice but never clear it.
void TfrmPort::vstPortListChecked(QTreeWidgetItem *Node)
{
    if (FChecking)
        return;
    FChecking = true;
    if (Node->checkState(0) == Qt::Checked) {
        if (FCheckedNode != nullptr && FCheckedNode != Node)
            FCheckedNode->setCheckState(0, Qt::Unchecked);
        FCheckedNode = Node;
    } else if (Node == FCheckedNode) {
        // Clicking the chosen radio button again keeps it chosen.
        Node->setCheckState(0, Qt::Checked);
    }
    FChecking = false;
}

void TfrmPort::btnOKClick()
{
    const QString caption = LoadStr(TTextId::AppTitle);
    // With no ports listed at all, the warning is shown and the dialog closes as cancelled.
    if (vstPortList->topLevelItemCount() == 0) {
        ShowWarning(this, LoadStr(TTextId::PortNoneFound), caption);
        btnCancelClick();
        return;
    }
    const std::vector<std::uint16_t> checked = CheckedPorts();
    // Ports exist but none is chosen: after the warning the dialog stays open so the user can
    // choose one.
    if (checked.empty()) {
        ShowWarning(this, LoadStr(TTextId::PortNoneSelected), caption);
        return;
    }
    // FSelectPorts is set before accept(), so SelectPorts returns it once exec() has returned.
    FSelectPorts = ConfirmedPorts(checked);
    accept();
}

void TfrmPort::btnCancelClick()
{
    FSelectPorts = CancelledPorts();
    reject();
}

void TfrmPort::btnRefreshClick() { RefreshPortList(); }

// The dialog lives on the stack for the modal run, and its result is read after exec() returns.
TSelectPorts ShowPortDialog(QWidget *Owner, TPortAvailability Available)
{
    TfrmPort dialog(Owner, std::move(Available));
    dialog.exec();
    return dialog.SelectPorts();
}
