/*
 * Starts the application with its title and help file, shows the main window, and removes
 * temporary files after the event loop ends.
 */
#include "app/application.h"
#include "app/form_main.h"
#include "mime/temporary_files.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    app.Title = "Pelmora";
    app.HelpFile = "Pelmora.hlp";
    TFormMain FormMain;
    FormMain.show();
    const int status = app.exec();
    RemoveTemporaryFiles();
    return status;
}
