#pragma once
// The window's way of saving, lent to the dialogs that save: its save dialog (which remembers
// the folder and the name), its overwrite question and its failure message, so that a picture
// or a CSV saved from a dialog is asked for and fails exactly as the window's own saves.
#include <QString>

#include <functional>

class QByteArray;
class QImage;
struct TSaveFailure;

struct TSaveHooks {
    // The save dialog with a title, filter ("description|pattern|...") and default extension:
    // the chosen name, or empty when cancelled; FilterIndex the chosen type (from 1).
    std::function<QString(const QString &Title, const QString &Filter, const QString &DefaultExt, int &FilterIndex)>
        Ask;
    std::function<bool(const QString &FileName)> ConfirmOverwrite;
    std::function<void(const QString &Target, bool Saved, const TSaveFailure &Failure)> Finished;
};

// Asks for a CSV file with Title and writes Text to it whole (an earlier file is replaced only
// once the new one is complete).
void SaveCsvThrough(const TSaveHooks &Hooks, const QString &Title, const QByteArray &Text);
// Asks for a picture file (BMP, JPEG, PNG) and writes Picture to it.
void SavePictureThrough(const TSaveHooks &Hooks, const QImage &Picture);
