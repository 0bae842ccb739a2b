// SPDX-License-Identifier: MIT
#include "console/qvInOutError.h"

#include <cerrno>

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

namespace {

// The run-time's code for an errno that has one, else 0.
int matchingCode(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return iocode::FileNotFound;
    // A path that cannot name a file to write: a component that is no
    // directory, a name too long, a name the file system rejects, or a
    // directory itself.
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
        return iocode::InvalidFileName;
    case EMFILE:
    case ENFILE:
        return iocode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return iocode::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return iocode::DiskFull;
    default:
        return 0;
    }
}

} // namespace

int inOutErrorCode(int errnoValue)
{
    const int code = matchingCode(errnoValue);
    return code != 0 ? code : errnoValue;
}

EInOutError inOutError(int errnoValue)
{
    const int code = matchingCode(errnoValue);
    // An unmatched errno that happens to equal one of the run-time's codes
    // (EIO is 5) keeps the generic text rather than borrow that code's.
    if (code == 0)
        return EInOutError(errnoValue, QStringLiteral("Erreur E/S %1").arg(errnoValue));
    return EInOutError(code, inOutErrorText(code));
}
