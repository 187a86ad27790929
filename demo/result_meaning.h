// SPDX-License-Identifier: Apache-2.0
// What a result number means, in Chinese, for the export that returned it: the one
// table the call log and the boxes take their explanations from.
#pragma once

#include <QString>

// "控制卡已确认" for SendInternalText_Net's 0, "串口未打开" for SendStrToLed's 102, ...
QString ResultMeaning(const QString& exportName, int result);
// "返回2：控制卡在超时时间内无应答"
QString ResultWithMeaning(const QString& exportName, int result);
