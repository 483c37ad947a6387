#pragma once

#include "app/PelloTypes.h"

// A turn of the chat history as the tests write them: a fresh id and date, the rest given.
inline ChatTurn turn(const QString &question, const QString &answer = {}, bool spoken = false)
{
    ChatTurn t;
    t.question = question;
    t.answer = answer;
    t.spoken = spoken;
    return t;
}
