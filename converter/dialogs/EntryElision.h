#pragma once
// How a list entry is cut to the list's width: the folder goes first, so
// that the file name (and a disc's track after it) stays readable and two
// discs in different folders can still be told apart by their names.
#include <QString>

class QFontMetrics;

namespace dialogs {

// The entry as it fits in `width` pixels: whole when it fits; else its
// folder elided in the middle before the last "/" ("/home/…/movie-cd1.cue
// · AVSEQ01"); when not even the name fits, the name cut on its left, so
// that the track still shows.
QString ElideFolderFirst(const QString& entry, const QFontMetrics& metrics, int width);

} // namespace dialogs
