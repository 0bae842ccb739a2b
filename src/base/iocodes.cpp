// SPDX-License-Identifier: MIT
#include "base/iocodes.h"

#include <string>

namespace {

std::u16string genericText(int code)
{
    const std::string digits = std::to_string(code);
    return u"Erreur E/S " + std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string ioCodeText(int code)
{
    switch (code) {
    case iocode::FileNotFound:
        return u"Fichier introuvable";
    case iocode::InvalidFileName:
        return u"Nom de fichier incorrect";
    case iocode::TooManyOpenFiles:
        return u"Trop de fichiers ouverts";
    case iocode::AccessDenied:
        return u"Accès au fichier refusé";
    case iocode::ReadBeyondEnd:
        return u"Lecture au-delà de la fin de fichier";
    case iocode::DiskFull:
        return u"Disque plein";
    case iocode::InvalidNumericInput:
        return u"Saisie numérique incorrecte";
    case iocode::NotRegularFile:
        return u"N'est pas un fichier ordinaire";
    default:
        return genericText(code);
    }
}

TIoFailure ioFailureOf(int systemError)
{
    const int code = runtimeIoCode(systemError);
    // An unmatched error that happens to equal one of the run-time's codes
    // (EIO is 5) keeps the generic text rather than borrow that code's.
    if (code == 0)
        return {systemError, genericText(systemError)};
    return {code, ioCodeText(code)};
}
