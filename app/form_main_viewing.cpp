// Showing the message numbered in the number field: From and Subject always, and by the view
// mode its header lines, its body, or nothing.

#include "app/display_codec.h"
#include "app/form_main.h"
#include "app/number_field.h"
#include "app/work_progress.h"
#include "platform/runtime.h"

#include <QPlainTextEdit>
#include <QStringList>

void TFormMain::ShowCurrentMail() {
    NotExist = false;
    try {
        // The size is known once the summary is in: the message's bytes are counted against it.
        const TWorkProgress::TScope work(*Progress, TWorkProgress::TUnit::Bytes);
        KestPOP3.FetchSummary(NumberIn(edtCurrentMsgNo));
        if (ViewType == vtBody) {
            Progress->SetTotal(KestPOP3.Summary().Bytes);
            KestPOP3.FetchMessage(NumberIn(edtCurrentMsgNo));
        }
    } catch (const Exception& error) {
        Memo1->clear();
        SetStatusText(error.Message);
        NotExist = true;
    }

    if (ViewType == vtBody) {
        CurrentFrom = KestPOP3.CurrentMessage().From;
        CurrentSubject = KestPOP3.CurrentMessage().Subject;
    } else {
        CurrentFrom = KestPOP3.Summary().From;
        CurrentSubject = KestPOP3.Summary().Subject;
    }
    ShowFromSubject();

    if (NotExist) {
        Memo1->setPlainText(QStringLiteral("not exist"));
    } else if (ViewType == vtHeader) {
        // The header as the server sent it: only the display codec, no kanji conversion and no
        // decoding of words.
        QStringList lines;
        for (const std::string& line : KestPOP3.Summary().Header)
            lines.append(ReceivedToWidgetText(line));
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (ViewType == vtBody) {
        Memo1->setPlainText(BodyForDisplay(KestPOP3.CurrentMessage().Body));
    } else {
        Memo1->clear();
    }
}

QString TFormMain::BodyForDisplay(const TTextLines& body) {
    if (NkfAvailable && NkfGivesUtf8) {
        // Lines the component gave as display text are well-formed UTF-8 and are decoded
        // straight into the widget text. Lines it passed on as received are detected and
        // converted; 7-bit JIS is well-formed UTF-8 too, but holds escapes.
        if (std::optional<QString> shown = PlainUtf8Lines(body))
            return *std::move(shown);
        std::size_t size = 0;
        for (const std::string_view line : body)
            size += line.size() + 1;
        std::string text;
        text.reserve(size);
        for (const std::string_view line : body) {
            text += line;
            text += '\n';
        }
        return Utf8ToWidgetText(TextForDisplay(text, std::string(), false));
    }
    std::string text;
    for (const std::string_view line : body) {
        text += line;
        text += "\r\n";
    }
    QString shown = ToWidgetText(ConvertBodyText(text));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

void TFormMain::btnViewClick() {
    ShowCurrentMail();
}

// A number or count that does not parse is left to the general error handler.
void TFormMain::btnViewPrevClick() {
    const std::int32_t number = NumberIn(edtCurrentMsgNo);
    if (number <= 1)
        edtCurrentMsgNo->setText(labelNumMails->text());
    else
        edtCurrentMsgNo->setText(QString::number(number - 1));
    ShowCurrentMail();
}

void TFormMain::btnViewNextClick() {
    const std::int32_t number = NumberIn(edtCurrentMsgNo);
    const std::int32_t count = NumberIn(labelNumMails);
    if (number < count)
        edtCurrentMsgNo->setText(QString::number(number + 1));
    else
        edtCurrentMsgNo->setText(QStringLiteral("1"));
    ShowCurrentMail();
}
