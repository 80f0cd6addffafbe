// The options dialog's 网页 page: the switch, port and key of the read-only live page, with
// its address and QR code. Nothing here listens: the window does, once OK applies the page.
#include "Option.h"

#include "remote/LiveKey.h"
#include "remote/LivePageAddress.h"
#include "remote/NetworkModule.h"
#include "resources/Texts.h"

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace {
// Pixels per QR module, passed to QrCodeImage.
constexpr int CodeModulePixels = 2;
// The port edit's lower bound, so ports below 1024 cannot be chosen.
constexpr int LowestLivePagePort = 1024;
} // namespace

void TfrmOption::CreateLivePage()
{
    chkLivePage = new QCheckBox(QStringLiteral("*"), pnlLivePage);
    chkLivePage->setGeometry(12, 6, 255, 17);
    edtLivePagePort = new QSpinBox(pnlLivePage);
    edtLivePagePort->setGeometry(90, 28, 80, 20);
    edtLivePagePort->setRange(LowestLivePagePort, 65535);
    edtLivePagePort->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLivePagePort = new QLabel(QStringLiteral("*"), pnlLivePage);
    lblLivePagePort->move(12, 31);
    lblLivePagePort->setBuddy(edtLivePagePort);
    lblLivePageKey = new QLabel(QStringLiteral("*"), pnlLivePage);
    lblLivePageKey->move(12, 52);
    edtLivePageKey = new QLineEdit(pnlLivePage);
    edtLivePageKey->setGeometry(12, 68, 186, 21);
    // Read-only: the key changes only through btnNewLiveKey.
    edtLivePageKey->setReadOnly(true);
    lblLivePageKey->setBuddy(edtLivePageKey);
    btnNewLiveKey = new QPushButton(QStringLiteral("*"), pnlLivePage);
    btnNewLiveKey->setGeometry(202, 67, 64, 23);
    lblLivePageAddress = new QLabel(QStringLiteral("*"), pnlLivePage);
    lblLivePageAddress->move(12, 93);
    // A line of its own, so that the whole address can be selected and copied.
    txtLivePageAddress = new QLineEdit(pnlLivePage);
    txtLivePageAddress->setGeometry(12, 109, 254, 21);
    txtLivePageAddress->setReadOnly(true);
    lblLivePageAddress->setBuddy(txtLivePageAddress);
    imgLivePageCode = new QLabel(pnlLivePage);
    imgLivePageCode->setGeometry(6, 131, 90, 84);
    imgLivePageCode->setAlignment(Qt::AlignCenter);
    imgLivePageCode->setAccessibleName(LoadStr(TTextId::AccessibleLivePageCode));
    lblLivePageTrusted = new QLabel(QStringLiteral("*"), pnlLivePage);
    lblLivePageTrusted->setGeometry(100, 140, 166, 64);
    lblLivePageTrusted->setWordWrap(true);
    lblLivePageTrusted->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Any port change rebuilds the address and code at once.
    connect(edtLivePagePort, &QSpinBox::valueChanged, this, [this] { ShowLivePageAddress(); });
    connect(btnNewLiveKey, &QPushButton::clicked, this, [this] {
        // The new key lives only in FLiveKey until OK takes LivePageValues. Cancel drops it.
        FLiveKey = NewLiveKey();
        ShowLivePageAddress();
    });
}

void TfrmOption::FillLivePage()
{
    // FLiveKey and FLiveHost must be set before ShowLivePageAddress, which builds the address from
    // them.
    const TLivePageOptions options = FHost.LivePageOptions();
    FLiveKey = options.Key;
    // Without the network module the page cannot be served at all; starting it says why.
    const TNetworkModule *module = NetworkModule();
    FLiveHost = module ? module->LocalNetworkAddress() : QStringLiteral("127.0.0.1");
    chkLivePage->setChecked(options.Enabled);
    // Blocked so setValue does not redraw the address too. The call below draws it once, after
    // everything is set.
    const QSignalBlocker port(edtLivePagePort);
    // A stored port below 1024, such as 0, is shown as 1024, and OK would then store 1024.
    edtLivePagePort->setValue(std::max<int>(options.Port, LowestLivePagePort));
    ShowLivePageAddress();
}

void TfrmOption::ApplyLivePageTexts()
{
    chkLivePage->setText(LoadStr(TTextId::OptionLivePageEnabled));
    lblLivePagePort->setText(LoadStr(TTextId::OptionLivePagePort));
    lblLivePageKey->setText(LoadStr(TTextId::OptionLivePageKey));
    btnNewLiveKey->setText(LoadStr(TTextId::OptionLivePageNewKey));
    lblLivePageAddress->setText(LoadStr(TTextId::OptionLivePageAddress));
    lblLivePageTrusted->setText(LoadStr(TTextId::OptionLivePageTrusted));
    // Sized after the text so each label fits its caption.
    for (QLabel *label : {lblLivePagePort, lblLivePageKey, lblLivePageAddress})
        label->adjustSize();
}

void TfrmOption::ShowLivePageAddress()
{
    edtLivePageKey->setText(QString::fromLatin1(FLiveKey));
    // Cursor at 0 so the start of a long key stays in view.
    edtLivePageKey->setCursorPosition(0);
    const QString address = LivePageAddress(FLiveHost, static_cast<quint16>(edtLivePagePort->value()), FLiveKey);
    txtLivePageAddress->setText(address);
    txtLivePageAddress->setCursorPosition(0);
    const TNetworkModule *module = NetworkModule();
    // Without the module the image is null, so the label shows no code. The tooltip still gives
    // the address.
    const QImage code = module ? module->QrCodeImage(address, CodeModulePixels) : QImage();
    imgLivePageCode->setPixmap(QPixmap::fromImage(code));
    imgLivePageCode->setToolTip(address);
}

TLivePageOptions TfrmOption::LivePageValues() const
{
    // Read from the widgets and FLiveKey as they stand now, in the order Enabled, Port, Key.
    return {chkLivePage->isChecked(), static_cast<quint16>(edtLivePagePort->value()), FLiveKey};
}
