// The demo window: a fixed dialog with the library's load/release strip, the shared
// settings strip and one tab per command family. Every button looks its export up by
// name when clicked and shows the result in a message box.
#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "field_reader.h"
#include "result_presenter.h"
#include "tavex_binding.h"

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;

class PixavoWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 951;
    static constexpr int kClientHeight = 528;
    // The builder exports' page: one page, so areas and templates land on the page
    // just added.
    static constexpr int kPageNo = 1;

    explicit PixavoWindow(const QString& libraryPath = {}, QWidget* parent = nullptr);

    const TavexBinding& binding() const { return binding_; }
    // Places the window in the middle of its screen.
    void centre();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Layout (window_layout.cpp, hidden_tabs_layout.cpp).
    void buildWindow();
    QWidget* buildTopStrip();
    QWidget* buildSettingsStrip();
    QWidget* buildCollectedTab();
    QWidget* buildInternalTextTab();
    QWidget* buildPlayPageTab();
    QWidget* buildVoiceTab();
    QWidget* buildImageGroupTab();
    QWidget* buildBrightnessTab();
    QWidget* buildScreenTab();
    QWidget* buildBarScreenTab();
    QWidget* buildLineUpTab();
    QWidget* buildAreasTab();
    QWidget* buildClockTab();
    QWidget* buildCountUpTab();
    QWidget* buildCountDownTab();
    QWidget* buildParametersTab();
    QPushButton* button(const QString& name, const QString& caption, std::function<void()> handler);
    // A button that works only while the card server runs; disabled at start.
    QPushButton* serverButton(const QString& name, const QString& caption, std::function<void()> handler);

    // The library's life (pixavo_window.cpp).
    void onLoad();
    void onRelease();

    // Runs a command click: nothing without a library; a field without a number ends
    // it with the conversion message.
    void click(const std::function<void()>& action);
    // Looks the export up now and calls it; without it shows "not offered" and calls
    // nothing.
    template <typename Fn, typename... Args>
    std::optional<int> callExport(const char* name, Args&&... args) {
        const auto entry = reinterpret_cast<Fn>(binding_.resolve(name));
        if (!entry) {
            presenter_.notOffered(name);
            return std::nullopt;
        }
        const int result = entry(std::forward<Args>(args)...);
        ResultPresenter::called(name, result);
        return result;
    }
    int pixelColour() const;
    int serialType() const;
    void setServerButtonsEnabled(bool enabled);

    // Settings strip (handlers_settings.cpp).
    void onOpenServer();
    void onCloseServer();

    // Immediate commands (handlers_commands.cpp).
    void onCollectionDataTcp();
    void onCollectionDataUdp();
    void onCollectionDataCom();
    void onInternalTextTcp();
    void onInternalTextUdp();
    void onInternalTextCom();
    void onBatchInternalText();
    void onPlayPage(int netMode);
    void onPlayPageTcp() { onPlayPage(3); }
    void onPlayPageUdp() { onPlayPage(1); }
    void onPlayPageCom();
    void onVoice(int netMode);
    void onVoiceTcp() { onVoice(3); }
    void onVoiceUdp() { onVoice(1); }
    void onVoiceCom();
    void onBright();
    void onOpenScreen();
    void onCloseScreen();
    void onBarScreenContent();

    // Display programs and image groups (handlers_programs.cpp).
    void onBrowsePicture(QLineEdit* field);
    void onSendImageGroup();
    void onPlayImageGroup();
    void onAddPage();
    void onAddArea(int x, int y, int width, int height);
    void onAddImageGroup();
    void onAddInternalText(const QPlainTextEdit* memo, int uid, std::vector<int> parameters);
    void onAddDateTime();
    void onSendTemplate(int netMode);

    // Hidden tabs (handlers_hidden.cpp).
    void onLineUp(int netMode);
    void onLineUpRs485();
    void onTimeCheckUdp();
    void onTimeCheckRs485();
    void onCountUp();
    void onExternalControl();
    void onExportPackage();
    void onReadParameter(int kind);

    TavexBinding binding_;
    ResultPresenter presenter_;

    QPushButton* loadButton_ = nullptr;
    QPushButton* releaseButton_ = nullptr;
    QLabel* libraryStatus_ = nullptr;
    QWidget* mainPanel_ = nullptr;
    QTabWidget* tabs_ = nullptr;

    // Shared fields.
    QLineEdit* cardIp_ = nullptr;
    QLineEdit* uid_ = nullptr;
    std::vector<QRadioButton*> pixelColours_;
    QLineEdit* areaWidth_ = nullptr;
    QLineEdit* areaHeight_ = nullptr;
    QLineEdit* serverPort_ = nullptr;
    QPushButton* openServer_ = nullptr;
    QPushButton* closeServer_ = nullptr;
    QComboBox* serialTypeBox_ = nullptr;
    QLineEdit* comPort_ = nullptr;
    QLineEdit* baudRate_ = nullptr;
    QLineEdit* rs485Address_ = nullptr;
    std::vector<QPushButton*> serverButtons_;

    // Visible tabs.
    QLineEdit* typeNo_ = nullptr;
    QLineEdit* content_ = nullptr;
    QLineEdit* internalText_ = nullptr;
    QLineEdit* pageNo_ = nullptr;
    QLineEdit* forwardPort_ = nullptr;
    QPlainTextEdit* voiceText_ = nullptr;
    QLineEdit* pictures_[3] = {};
    QLineEdit* brightness_ = nullptr;
    QLineEdit* barContent_ = nullptr;
    QLineEdit* barAddress_ = nullptr;
    QComboBox* barColour_ = nullptr;
    QLineEdit* barCharsPerScreen_ = nullptr;
    QLineEdit* barTotalScreens_ = nullptr;
    QLineEdit* barSubScreen_ = nullptr;
    QLineEdit* barLoops_ = nullptr;
    QComboBox* barPowerOff_ = nullptr;
    QComboBox* barSpeed_ = nullptr;
    QLineEdit* barStayTime_ = nullptr;
    QLineEdit* barFlashStart_ = nullptr;
    QLineEdit* barFlashLength_ = nullptr;
    QComboBox* barMoveIn_ = nullptr;
    QComboBox* barMoveOut_ = nullptr;

    // Hidden tabs.
    struct CallPieces {
        QLineEdit* text[3] = {};
        QComboBox* colour[3] = {};
    };
    QLineEdit* lineWindowNo_ = nullptr;
    QLineEdit* lineStayTime_ = nullptr;
    QComboBox* lineFlash_ = nullptr;
    CallPieces linePieces_;
    QLineEdit* rs485WindowAddress_ = nullptr;
    QLineEdit* rs485Loops_ = nullptr;
    QLineEdit* rs485AreaLength_ = nullptr;
    QLineEdit* rs485StayTime_ = nullptr;
    QComboBox* rs485Flash_ = nullptr;
    QComboBox* rs485Mode_ = nullptr;
    CallPieces rs485Pieces_;
    QPlainTextEdit* templateText1_ = nullptr;
    QPlainTextEdit* templateText2_ = nullptr;
    QLineEdit* exportPath_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QLineEdit* ledIp_ = nullptr;
    QLineEdit* countUid_ = nullptr;
    QTimeEdit* countTime_ = nullptr;
    QCalendarWidget* countDate_ = nullptr;
    QLineEdit* innerCode_[8] = {};
    QLineEdit* screenColour_ = nullptr;
    QLineEdit* softwareVersion_ = nullptr;
    QLineEdit* screenWidth_ = nullptr;
    QLineEdit* screenHeight_ = nullptr;
    QLineEdit* playState_ = nullptr;
    QLineEdit* flashBadBlocks_ = nullptr;
    QLineEdit* lightIntensity_ = nullptr;

};

// The queue-calling text: 1D, each piece followed by its colour code, then 1C.
QByteArray BuildCallText(const QByteArray pieces[3], const int colourIndexes[3]);
// The picture list of an image-group template: non-empty fields joined by ",".
QString JoinPictureList(const QString& first, const QString& second, const QString& third);
