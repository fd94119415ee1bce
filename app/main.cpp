#include "app/application.h"
#include "app/form_main.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    app.Title = "Pelmora";
    app.HelpFile = "Pelmora.hlp";
    TFormMain FormMain;
    FormMain.show();
    return app.exec();
}
