// How a click's outcome is shown: the three result styles, the template result texts,
// conversion errors and exports the loaded library does not offer.
#pragma once

#include <QString>

class QWidget;

class ResultPresenter {
public:
    explicit ResultPresenter(QWidget* window) : window_(window) {}

    // Style A: application-owned box; information icon on success, warning otherwise.
    void styleA(const QString& title, const QString& text, bool success) const;
    // Style A with a fixed information icon (the collected-data server send).
    void styleAInformation(const QString& title, const QString& text) const;
    // Style B: owned by the window, titled "系统提示".
    void styleB(const QString& text, bool success) const;
    // Style C: plain dialog with an OK button, the application's title, no icon.
    void styleC(const QString& text) const;

    // The texts of a template send's result; nothing for codes outside 0..5.
    void templateResult(int result) const;
    void conversionError(const QString& field, const QString& text) const;
    void notOffered(const char* exportName) const;
    // One line on standard error for every call made, so a terminal shows what each
    // click returned and what that number means.
    static void called(const char* exportName, int result);

    static QString applicationTitle();

private:
    QWidget* window_;
};

// The template result text and whether it counts as success; empty for other codes.
QString TemplateResultText(int result);
