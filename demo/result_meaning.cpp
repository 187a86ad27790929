// SPDX-License-Identifier: Apache-2.0
#include "result_meaning.h"

#include <QStringList>

namespace {

const QString kNotTavex = QStringLiteral("不是动态库定义的返回值");

bool IsCallingService(const QString& name) {
    static const QStringList family = {"OpenConnection",  "CloseConnection", "InitLED",         "ClearLED",
                                       "SetLedShowStyle", "SendStrToLed",    "GetDeviceStatus", "SendAudio"};
    return family.contains(name);
}

QString Builder(int result) {
    switch (result) {
        case 0:
            return QStringLiteral("已加入节目");
        case 1:
            return QStringLiteral("未加入：没有该显示页、尚无区域、上一区域仍为空，或内容为空");
        default:
            return kNotTavex;
    }
}

QString Program(int result) {
    switch (result) {
        case 0:
            return QStringLiteral("控制卡已确认整个节目，节目缓冲已清空");
        case 1:
            return QStringLiteral(
                "未发送或发送出错：节目不完整(页无区域、区域无素材、文字为空)"
                "、图片无法读取、数值超出范围，或某帧发送失败");
        case 2:
            return QStringLiteral("控制卡在超时时间内无应答");
        case 3:
        case 4:
            return QStringLiteral("控制卡拒收节目(状态%1)").arg(result - 1);
        case 5:
            return QStringLiteral("未找到所提供的IP");
        default:
            return kNotTavex;
    }
}

QString CallingService(const QString& name, int result) {
    if (name == QLatin1String("SendAudio")) {
        // The voice module's own result passes through unchanged.
        if (result == 201)
            return QStringLiteral("没有语音模块应答：未找到语音模块(libVoicePlay.so / VoicePlay.dll)或其SendAudio入口");
        return result == 0 ? QStringLiteral("语音模块已接收") : QStringLiteral("语音模块返回的结果");
    }
    switch (result) {
        case 0:
            return name == QLatin1String("OpenConnection") ? QStringLiteral("串口已打开") : QStringLiteral("成功");
        case 1:
            return QStringLiteral("窗口屏无应答或未接受");
        case 2:
            return QStringLiteral("读取串口失败");
        case 3:
            return QStringLiteral("窗口屏拒收");
        case 102:
            return name == QLatin1String("OpenConnection") ? QStringLiteral("串口未能打开")
                                                           : QStringLiteral("串口未打开");
        case 201:
            return QStringLiteral("未发送：串口未打开(请先打开连接)、写串口失败或文字过长");
        default:
            return kNotTavex;
    }
}

QString Send(bool serial, int result) {
    switch (result) {
        case 0:
            return QStringLiteral("控制卡已确认");
        case 1:
            return serial ? QStringLiteral("失败：串口无法打开、控制卡无应答或应答无法识别，或此线路不支持该命令")
                          : QStringLiteral(
                                "失败：未得到可用应答("
                                "参数无效、无法连接、控制卡未连接到本机服务、应答无法识别，或此线路不支持该命令)");
        case 2:
            return serial ? QStringLiteral("读取串口失败") : QStringLiteral("控制卡在超时时间内无应答");
        case 3:
            return QStringLiteral("控制卡拒收该命令(状态2)");
        case 4:
            return QStringLiteral("控制卡拒收该命令(状态3)");
        default:
            return kNotTavex;
    }
}

}  // namespace

QString ResultMeaning(const QString& name, int result) {
    if (name.startsWith(QLatin1String("Add"))) return Builder(result);
    if (name == QLatin1String("SendTemplateData_Net")) return Program(result);
    if (IsCallingService(name)) return CallingService(name, result);
    if (name == QLatin1String("OpenServer")) {
        return result == 0 ? QStringLiteral("本机服务正在监听") : QStringLiteral("端口无法监听(可能已被其他程序占用)");
    }
    if (name == QLatin1String("CloseServer")) return result == 0 ? QStringLiteral("本机服务已停止") : kNotTavex;
    if (name == QLatin1String("MapComPort")) {
        return result == 0 ? QStringLiteral("串口已对应到设备") : QStringLiteral("串口号小于1或设备路径过长");
    }
    return Send(name.endsWith(QLatin1String("_Com")), result);
}

QString ResultWithMeaning(const QString& name, int result) {
    return QStringLiteral("返回%1：%2").arg(result).arg(ResultMeaning(name, result));
}
