/*
 * Owns a TLiveServer moved onto a private thread and forwards each call to it as a queued lambda.
 * The server's signals cross back by queued connections to this object's thread, where the viewer
 * count is cached for Viewers.
 */
#include "LiveService.h"

#include "LiveServer.h"

TLiveService::TLiveService(QObject *Parent) : QObject(Parent)
{
    FThread.setObjectName(QStringLiteral("live page"));
    // It has no parent, so it can be moved to the thread; it is deleted when the thread finishes.
    FServer = new TLiveServer;
    FServer->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FServer, &QObject::deleteLater);
    connect(FServer, &TLiveServer::Listening, this, &TLiveService::Listening);
    connect(FServer, &TLiveServer::ListenFailed, this, &TLiveService::ListenFailed);
    // The count is stored before the emit, so Viewers() already matches in any slot.
    connect(FServer, &TLiveServer::ViewersChanged, this, [this](int Viewers) {
        FViewers = Viewers;
        emit ViewersChanged(Viewers);
    });
    FThread.start();
}

TLiveService::~TLiveService()
{
    // The server closes its sockets as it is deleted, on its own thread, once the loop ends.
    FThread.quit();
    FThread.wait();
}

void TLiveService::Start(quint16 Port, const QByteArray &Key)
{
    // With FServer as context the lambda runs on the server's thread; Port and Key are captured by
    // value.
    QMetaObject::invokeMethod(FServer, [server = FServer, Port, Key] { server->Start(Port, Key); });
}

void TLiveService::Stop()
{
    QMetaObject::invokeMethod(FServer, [server = FServer] { server->Stop(); });
}

void TLiveService::PostSnapshot(const QByteArray &Json)
{
    QMetaObject::invokeMethod(FServer, [server = FServer, Json] { server->PostSnapshot(Json); });
}

void TLiveService::PostTexts(const QByteArray &Json)
{
    QMetaObject::invokeMethod(FServer, [server = FServer, Json] { server->PostTexts(Json); });
}

void TLiveService::PostChart(const QByteArray &Png)
{
    QMetaObject::invokeMethod(FServer, [server = FServer, Png] { server->PostChart(Png); });
}
