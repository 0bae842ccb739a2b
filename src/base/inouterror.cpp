// SPDX-License-Identifier: MIT
#include "base/inouterror.h"

QString inOutErrorText(int code)
{
    switch (code) {
    case iocode::FileNotFound:
        return QStringLiteral("Fichier introuvable");
    case iocode::InvalidFileName:
        return QStringLiteral("Nom de fichier incorrect");
    case iocode::TooManyOpenFiles:
        return QStringLiteral("Trop de fichiers ouverts");
    case iocode::AccessDenied:
        return QStringLiteral("Accès au fichier refusé");
    case iocode::ReadBeyondEnd:
        return QStringLiteral("Lecture au-delà de la fin de fichier");
    case iocode::DiskFull:
        return QStringLiteral("Disque plein");
    case iocode::InvalidNumericInput:
        return QStringLiteral("Saisie numérique incorrecte");
    default:
        return QStringLiteral("Erreur E/S %1").arg(code);
    }
}

int inOutErrorCode(int systemError)
{
    const int code = runtimeIoCode(systemError);
    return code != 0 ? code : systemError;
}

EInOutError inOutError(int systemError)
{
    const int code = runtimeIoCode(systemError);
    // An unmatched error that happens to equal one of the run-time's codes
    // (EIO is 5) keeps the generic text rather than borrow that code's.
    if (code == 0)
        return EInOutError(systemError, QStringLiteral("Erreur E/S %1").arg(systemError));
    return EInOutError(code, inOutErrorText(code));
}
