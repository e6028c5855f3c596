// Scripted answers for the Dialogs interface: tests queue the answers a user
// would give and read back every message shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "ui/dialogs.h"

namespace vlx::test {

class FakeDialogs : public vlx::ui::Dialogs {
public:
    struct Shown {
        std::string kind;  // "info", "warning", "error", "question", "text"
        QString title;
        QString text;
    };

    std::deque<bool> yes_no_answers;                  // empty queue answers "no"
    // Also the number dialog's answers: ask_number reads them through
    // ask_text, so a refused answer shows an "error" and takes the next one.
    std::deque<std::optional<QString>> text_answers;  // empty queue answers "cancel"
    std::deque<QString> folder_answers, open_file_answers, save_file_answers;
    std::vector<Shown> shown;
    std::vector<QString> open_file_titles;  // the title of every open dialog asked

    void info(const QString& t, const QString& x) override { shown.push_back({"info", t, x}); }
    void warning(const QString& t, const QString& x) override { shown.push_back({"warning", t, x}); }
    void error(const QString& t, const QString& x) override { shown.push_back({"error", t, x}); }
    bool ask_yes_no(const QString& t, const QString& x) override {
        shown.push_back({"question", t, x});
        return pop(yes_no_answers, false);
    }
    std::optional<QString> ask_text(const QString& t, const QString& p, bool) override {
        shown.push_back({"text", t, p});
        if (text_answers.empty()) return std::nullopt;
        const bool answered = text_answers.front().has_value();
        const QString answer = answered ? *text_answers.front() : QString();
        text_answers.pop_front();
        if (!answered) return std::nullopt;
        return answer;
    }
    QString choose_folder(const QString&, const QString&) override { return pop(folder_answers, QString()); }
    QString choose_open_file(const QString& title, const QString&) override {
        open_file_titles.push_back(title);
        return pop(open_file_answers, QString());
    }
    QString choose_save_file(const QString&, const QString&, const QString&) override {
        return pop(save_file_answers, QString());
    }

    // How many messages of one kind were shown.
    std::size_t count(const std::string& kind) const {
        std::size_t n = 0;
        for (const auto& s : shown) n += s.kind == kind;
        return n;
    }

private:
    template <class Q, class T>
    static T pop(Q& queue, T fallback) {
        if (queue.empty()) return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

}  // namespace vlx::test
