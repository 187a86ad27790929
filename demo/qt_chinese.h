// SPDX-License-Identifier: Apache-2.0
// Qt's own texts (OK, Cancel, the file dialog) in Chinese, to match the window; the
// translation comes from Debian's qt6-translations-l10n.
#pragma once

class QCoreApplication;

// Returns whether Qt's Chinese translation was found and installed.
bool InstallQtChinese(QCoreApplication& app);
