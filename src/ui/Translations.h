#pragma once

class QCoreApplication;

// Installs Qt's own translations for the workstation's language (the Yes and
// No of the question box), compiled into the executable.
void installTranslations(QCoreApplication& app);
