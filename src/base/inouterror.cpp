// SPDX-License-Identifier: MIT
#include "base/inouterror.h"

QString inOutErrorText(int code)
{
    return QString::fromStdU16String(ioCodeText(code));
}

int inOutErrorCode(int systemError)
{
    return ioFailureOf(systemError).code;
}

EInOutError inOutError(int systemError)
{
    const TIoFailure failure = ioFailureOf(systemError);
    return EInOutError(failure.code, QString::fromStdU16String(failure.text));
}
