// The options dialog's 网页 page: the switch, port and key of the read-only live page, with
// its address and QR code. Nothing here listens: the window does, once OK applies the page.
#include "Option.h"

#include "remote/LiveKey.h"
#include "remote/LivePageAddress.h"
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
constexpr int CodeModulePixels = 2;
constexpr int LowestLivePagePort = 1024;
} // namespace

void TfrmOption::CreateLivePage()
{
    chkLivePage = new QCheckBox(QStringLiteral("*"), pnl4);
    chkLivePage->setGeometry(12, 8, 255, 17);
    edtLivePagePort = new QSpinBox(pnl4);
    edtLivePagePort->setGeometry(90, 32, 80, 20);
    edtLivePagePort->setRange(LowestLivePagePort, 65535);
    edtLivePagePort->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLivePagePort = new QLabel(QStringLiteral("*"), pnl4);
    lblLivePagePort->move(12, 35);
    lblLivePagePort->setBuddy(edtLivePagePort);
    lblLivePageKey = new QLabel(QStringLiteral("*"), pnl4);
    lblLivePageKey->move(12, 60);
    edtLivePageKey = new QLineEdit(pnl4);
    edtLivePageKey->setGeometry(12, 76, 186, 21);
    edtLivePageKey->setReadOnly(true);
    btnNewLiveKey = new QPushButton(QStringLiteral("*"), pnl4);
    btnNewLiveKey->setGeometry(202, 75, 64, 23);
    lblLivePageAddress = new QLabel(QStringLiteral("*"), pnl4);
    lblLivePageAddress->move(12, 104);
    txtLivePageAddress = new QLabel(pnl4);
    txtLivePageAddress->setGeometry(12, 120, 168, 64);
    txtLivePageAddress->setWordWrap(true);
    txtLivePageAddress->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtLivePageAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    imgLivePageCode = new QLabel(pnl4);
    imgLivePageCode->setGeometry(184, 102, 84, 84);
    imgLivePageCode->setAlignment(Qt::AlignCenter);
    lblLivePageTrusted = new QLabel(QStringLiteral("*"), pnl4);
    lblLivePageTrusted->setGeometry(12, 192, 255, 17);

    connect(edtLivePagePort, &QSpinBox::valueChanged, this, [this] { ShowLivePageAddress(); });
    connect(btnNewLiveKey, &QPushButton::clicked, this, [this] {
        FLiveKey = NewLiveKey();
        ShowLivePageAddress();
    });
}

void TfrmOption::FillLivePage()
{
    const TLivePageOptions options = FHost.LivePageOptions();
    FLiveKey = options.Key;
    FLiveHost = LocalNetworkAddress();
    chkLivePage->setChecked(options.Enabled);
    const QSignalBlocker port(edtLivePagePort);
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
    for (QLabel *label : {lblLivePagePort, lblLivePageKey, lblLivePageAddress})
        label->adjustSize();
}

void TfrmOption::ShowLivePageAddress()
{
    edtLivePageKey->setText(QString::fromLatin1(FLiveKey));
    const QString address = LivePageAddress(FLiveHost, static_cast<quint16>(edtLivePagePort->value()), FLiveKey);
    txtLivePageAddress->setText(address);
    const QImage code = QrCodeImage(address, CodeModulePixels);
    imgLivePageCode->setPixmap(QPixmap::fromImage(code));
    imgLivePageCode->setToolTip(address);
}

TLivePageOptions TfrmOption::LivePageValues() const
{
    return {chkLivePage->isChecked(), static_cast<quint16>(edtLivePagePort->value()), FLiveKey};
}
