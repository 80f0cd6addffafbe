// The options dialog's alerts page: whether alerts go out, to which address in which form,
// and a test that says what the address answered.
#include "Constant.h"
#include "Option.h"
#include "SvgIcon.h"
#include "remote/AlertForms.h"
#include "resources/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

// Builds the alerts page's widgets on pnlAlerts and wires them. Every caption is set later by
// FillAlertsPage, so this must run before that.
void TfrmOption::CreateAlertsPage()
{
    chkAlerts = new QCheckBox(QStringLiteral("*"), pnlAlerts);
    chkAlerts->setGeometry(16, 12, 249, 17);
    // Puts an edit at x 80 and its label at x 16, three pixels lower, so the caption lines up with
    // the edit's text. Label is a reference to the member pointer, so the new label is stored
    // straight into that member. The buddy lets the label's mnemonic move focus to the edit.
    const auto row = [this](QLabel *&Label, QWidget *Edit, int Top) {
        Edit->setGeometry(80, Top, 177, 20);
        Label = new QLabel(QStringLiteral("*"), pnlAlerts);
        Label->move(16, Top + 3);
        Label->setBuddy(Edit);
    };
    cbbAlertForm = new QComboBox(pnlAlerts);
    row(lblAlertForm, cbbAlertForm, 40);
    edtAlertAddress = new QLineEdit(pnlAlerts);
    row(lblAlertAddress, edtAlertAddress, 68);
    cbbAlertMethod = new QComboBox(pnlAlerts);
    row(lblAlertMethod, cbbAlertMethod, 96);
    lblAlertPlaceholders = new QLabel(QStringLiteral("*"), pnlAlerts);
    lblAlertPlaceholders->setGeometry(16, 122, 249, 32);
    lblAlertPlaceholders->setWordWrap(true);
    btnAlertTest = new QPushButton(QStringLiteral("*"), pnlAlerts);
    btnAlertTest->setGeometry(16, 162, 75, 23);
    lblAlertTestResult = new QLabel(pnlAlerts);
    lblAlertTestResult->setGeometry(98, 158, 167, 52);
    lblAlertTestResult->setWordWrap(true);
    lblAlertTestResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblAlertTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Named also while it is empty; the result is its description for a screen reader.
    lblAlertTestResult->setAccessibleName(LoadStr(TTextId::AccessibleAlertTestResult));

    connect(cbbAlertForm, &QComboBox::currentIndexChanged, this, [this] { cbbAlertFormChange(); });
    connect(btnAlertTest, &QPushButton::clicked, this, [this] { btnAlertTestClick(); });
}

// The blocker keeps clear, addItem and setCurrentIndex from running cbbAlertFormChange while the
// lists are half filled. It is called once, explicitly, at the end.
void TfrmOption::FillAlertsPage()
{
    const QSignalBlocker blocker(cbbAlertForm);
    cbbAlertForm->clear();
    // The item order must match TAlertForm's values, because the stored Form is cast to an index
    // below and cast back in AlertsPageOptions.
    for (TTextId form :
         {TTextId::OptionAlertsFormTopic, TTextId::OptionAlertsFormPathSegments, TTextId::OptionAlertsFormTemplate})
        cbbAlertForm->addItem(LoadStr(form));
    // Likewise Get then Post must follow TAlertMethod's order, since AlertsPageOptions compares
    // the index with amJsonPost's value.
    cbbAlertMethod->clear();
    cbbAlertMethod->addItem(LoadStr(TTextId::OptionAlertsMethodGet));
    cbbAlertMethod->addItem(LoadStr(TTextId::OptionAlertsMethodPost));

    const TAlertOptions options = FHost.AlertOptions();
    chkAlerts->setChecked(options.Enabled);
    cbbAlertForm->setCurrentIndex(static_cast<int>(options.Form));
    cbbAlertMethod->setCurrentIndex(static_cast<int>(options.Method));
    edtAlertAddress->setText(options.Address);
    // Clears any answer from an earlier test.
    ShowAlertTestResult({});
    cbbAlertFormChange();

    chkAlerts->setText(LoadStr(TTextId::OptionAlertsEnabledCaption));
    lblAlertForm->setText(LoadStr(TTextId::OptionAlertsFormCaption));
    lblAlertAddress->setText(LoadStr(TTextId::OptionAlertsAddressCaption));
    lblAlertMethod->setText(LoadStr(TTextId::OptionAlertsMethodCaption));
    lblAlertPlaceholders->setText(LoadStr(TTextId::OptionAlertsPlaceholders));
    btnAlertTest->setText(LoadStr(TTextId::OptionAlertsTestCaption));
    // Sized after the text is set, so each label is as wide as its caption.
    for (QLabel *label : {lblAlertForm, lblAlertAddress, lblAlertMethod})
        label->adjustSize();
}

void TfrmOption::cbbAlertFormChange()
{
    // Only a template of the user's own leaves the method open.
    const bool custom = cbbAlertForm->currentIndex() == static_cast<int>(TAlertForm::afTemplate);
    lblAlertMethod->setEnabled(custom);
    cbbAlertMethod->setEnabled(custom);
    lblAlertPlaceholders->setVisible(custom);
}

TAlertOptions TfrmOption::AlertsPageOptions() const
{
    TAlertOptions options;
    options.Enabled = chkAlerts->isChecked();
    // currentIndex is -1 when nothing is selected; max maps that to form 0 instead of casting -1.
    options.Form = static_cast<TAlertForm>(std::max(0, cbbAlertForm->currentIndex()));
    // Any index but amJsonPost's, -1 included, gives amGet.
    options.Method = cbbAlertMethod->currentIndex() == static_cast<int>(TAlertMethod::amJsonPost)
                         ? TAlertMethod::amJsonPost
                         : TAlertMethod::amGet;
    options.Address = edtAlertAddress->text().trimmed();
    return options;
}

void TfrmOption::btnAlertTestClick()
{
    // Tests what the page shows now, not what is stored, so an address can be tried before OK.
    TAlertOptions options = AlertsPageOptions();
    if (!IsAlertAddress(options.Address)) {
        ShowAlertTestResult(LoadStr(TTextId::OptionAlertsAddressInvalid));
        return;
    }
    options.Enabled = true;
    // Disabled until Done runs, so only one test is out at a time. If the dialog closes first,
    // Done is never called, because this is the Context.
    btnAlertTest->setEnabled(false);
    ShowAlertTestResult(LoadStr(TTextId::OptionAlertsTesting));
    FHost.TestAlert(options, this, [this](const QString &Answer) {
        ShowAlertTestResult(Answer);
        btnAlertTest->setEnabled(true);
    });
}

void TfrmOption::ShowAlertTestResult(const QString &Text)
{
    // The label's text and its accessible description are kept equal.
    lblAlertTestResult->setText(Text);
    lblAlertTestResult->setAccessibleDescription(Text);
}

bool TfrmOption::TakeAlertsPage()
{
    // For example, Enabled false with an empty address passes. Enabled false with "x" typed is
    // checked and refused.
    const TAlertOptions options = AlertsPageOptions();
    // An empty address is fine while alerts stay off; anything typed must be an address.
    if ((options.Enabled || !options.Address.isEmpty()) && !IsAlertAddress(options.Address)) {
        // Row 3 of lstItems is the row this relies on to bring the alerts page into view before
        // the warning.
        lstItems->setCurrentRow(3);
        ShowWarning(this, LoadStr(TTextId::OptionAlertsAddressInvalid), LoadStr(TTextId::OptionCaption));
        edtAlertAddress->setFocus();
        edtAlertAddress->selectAll();
        return false;
    }
    // Stores and applies only on a change, so an untouched page writes nothing.
    if (options != FHost.AlertOptions()) {
        // As with the other pages: the warning says a failed write, the window uses them all the same.
        StoreAlertOptions(options, this);
        FHost.SetAlertOptions(options);
    }
    return true;
}
