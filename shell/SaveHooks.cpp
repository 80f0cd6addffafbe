/*
 * Both functions run the window's save sequence through the hooks: ask for a name, confirm
 * overwriting, write, then report through Finished. A cancelled dialog or a refused overwrite
 * returns without calling Finished.
 */
#include "SaveHooks.h"

#include "FileReplacement.h"
#include "SaveFiles.h"
#include "resources/Texts.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

void SaveCsvThrough(const TSaveHooks &Hooks, const QString &Title, const QByteArray &Text)
{
    // Filter indexes start at 1; the type that comes back is not used.
    int type = 1;
    const QString target = Hooks.Ask(Title, LoadStr(TTextId::ExportDialogFilter), QStringLiteral(".csv"), type);
    if (target.isEmpty() || !Hooks.ConfirmOverwrite(target))
        return;
    TSaveFailure failure;
    const bool saved = WriteOrReplaceFile(
        target, [&Text](QIODevice &Device) { return Device.write(Text) == Text.size(); }, &failure);
    Hooks.Finished(target, saved, failure);
}

void SavePictureThrough(const TSaveHooks &Hooks, const QImage &Picture)
{
    int index = 1;
    const QString chosen = Hooks.Ask(LoadStr(TTextId::SaveImageDialogTitle), LoadStr(TTextId::SaveImageDialogFilter),
                                     QStringLiteral(".bmp"), index);
    if (chosen.isEmpty())
        return;
    // An index outside 1 to 3 gives BMP; for example, index 3 gives Png.
    const auto type = index >= 1 && index <= 3 ? static_cast<TPictureType>(index) : TPictureType::Bmp;
    // The overwrite question is asked about the name with the forced extension, the one actually
    // written.
    const QString target = PictureFileName(chosen, type);
    if (!Hooks.ConfirmOverwrite(target))
        return;
    TSaveFailure failure;
    const bool saved = SavePictureFile(Picture, type, target, &failure);
    Hooks.Finished(target, saved, failure);
}
