#pragma once
// Program start: fixes the interface language, loads the program icon,
// shows the main dialog modally and ends when it closes.

class QApplication;

class CConverterApp {
public:
    // The application must outlive this object; argc and argv are what
    // remain once Qt has taken its own options.
    CConverterApp(QApplication& application, int argc, char** argv);

    // Returns the program's exit status.
    int InitInstance();

private:
    QApplication& application_;
    int argc_;
    char** argv_;
};
