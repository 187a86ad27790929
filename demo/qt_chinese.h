// SPDX-License-Identifier: Apache-2.0
// Qt's own texts and formats in Chinese, to match the window: the locale zh_CN for every
// widget (month names of the date picker, file types in the file dialog) and Qt's
// translation (OK, Cancel, the file dialog's captions) from Debian's qt6-translations-l10n.
#pragma once

class QCoreApplication;

// Sets the default locale; returns whether Qt's Chinese translation was found and installed.
bool InstallQtChinese(QCoreApplication& app);
