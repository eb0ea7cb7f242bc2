#include "QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "resources/Strings.h"

namespace dialogs {

QtTexts::QtTexts(int language) {
    if (language != ravelin::kLanguageFrench)
        return;
    loaded_ = translator_.load(QStringLiteral("qtbase_fr"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded_)
        QCoreApplication::installTranslator(&translator_);
}

QtTexts::~QtTexts() {
    if (loaded_)
        QCoreApplication::removeTranslator(&translator_);
}

} // namespace dialogs
