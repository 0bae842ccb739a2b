// SPDX-License-Identifier: MIT
#include "cli/cliarguments.h"

#include "settings/baselinesetting.h"
#include "settings/readperiodsetting.h"
#include "tracking/tracker.h"

#include <QHostAddress>

#include <cmath>
#include <limits>

namespace {

const QString UnknownOption = QStringLiteral("Option inconnue : %1");
const QString ValueMissing = QStringLiteral("L'option %1 attend une valeur");
const QString NoValueTaken = QStringLiteral("L'option %1 ne prend pas de valeur");
const QString BadValue = QStringLiteral("Valeur incorrecte pour %1 : %2 (%3)");
const QString NoCommand = QStringLiteral("Aucune commande : read, replay ou survey");
const QString UnknownCommand = QStringLiteral("Commande inconnue : %1 (read, replay ou survey)");
const QString NoSession = QStringLiteral("La commande %1 attend le fichier de la session");
const QString ExtraArgument = QStringLiteral("Argument en trop : %1");
const QString ReadOnlyOption = QStringLiteral("L'option %1 ne s'applique qu'à la commande read");
const QString ReplayOnlyOption =
    QStringLiteral("L'option %1 ne s'applique qu'à la commande replay");
const QString SurveyOnlyOption =
    QStringLiteral("L'option %1 ne s'applique qu'à la commande survey");
const QString NotForSurvey = QStringLiteral("L'option %1 ne s'applique pas à la commande survey");
const QString BadDestination =
    QStringLiteral("Destination incorrecte pour --udp : %1 (HÔTE:PORT, ou [IPv6]:PORT)");

const QString IntegerRange = QStringLiteral("un nombre entier de %1 à %2");
const QString PositiveCount = QStringLiteral("un nombre entier d'au moins 1");
const QString PositiveSeconds =
    QStringLiteral("un nombre de secondes plus grand que 0, 366 jours au plus");
const QString DecimalRange = QStringLiteral("un nombre de %1 à %2");
const QString FormatChoice = QStringLiteral("csv ou ndjson");
const QString SpeedChoice = QStringLiteral("1, 4 ou max");
const QString DeviceText = QStringLiteral("un périphérique");

// The longest run a duration asks for: a year, far past any session.
constexpr double MostSeconds = 366.0 * 24 * 3600;

// "0,5" as well as "0.5": the operator writes French numbers too.
std::optional<double> decimalNumber(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString frenchDecimal(double value)
{
    return QString::number(value).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Survey: the options that place a position and say where the figures
// go; the others shape a run of lines that survey does not write.
enum class Scope { Both, ReadOnly, ReplayOnly, SurveyOnly, AllThree };

struct OptionRow
{
    const char *name;
    bool takesValue;
    Scope scope;
};

const OptionRow Options[] = {
    {"help", false, Scope::AllThree},
    {"version", false, Scope::AllThree},
    {"line-a", true, Scope::ReadOnly},
    {"line-b", true, Scope::ReadOnly},
    {"no-init", false, Scope::ReadOnly},
    {"period-ms", true, Scope::ReadOnly},
    {"speed", true, Scope::ReplayOnly},
    {"count", true, Scope::Both},
    {"duration", true, Scope::Both},
    {"format", true, Scope::Both},
    {"output", true, Scope::AllThree},
    {"udp", true, Scope::Both},
    {"track", false, Scope::Both},
    {"no-track", false, Scope::Both},
    {"agility", true, Scope::Both},
    {"baseline-mm", true, Scope::AllThree},
    {"no-calibration", false, Scope::AllThree},
    {"points", true, Scope::SurveyOnly},
};

const OptionRow *optionNamed(const QString &name)
{
    for (const OptionRow &row : Options) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

// Takes one option and its value into the arguments.
class TOptionReader
{
public:
    explicit TOptionReader(TCliArguments &arguments) : m_arguments(arguments) {}

    void take(const QString &name, const QString &value);

private:
    [[noreturn]] void refuse(const QString &name, const QString &value, const QString &expected)
    {
        throw ECliUsage(BadValue.arg(QStringLiteral("--") + name, value, expected));
    }
    int integerIn(const QString &name, const QString &value, int least, int most)
    {
        const std::optional<int> number = wholeNumber(value);
        if (!number || *number < least || *number > most)
            refuse(name, value, IntegerRange.arg(least).arg(most));
        return *number;
    }

    TCliArguments &m_arguments;
};

void TOptionReader::take(const QString &name, const QString &value)
{
    if (name == QLatin1String("line-a") || name == QLatin1String("line-b")) {
        if (value.trimmed().isEmpty())
            refuse(name, value, DeviceText);
        (name == QLatin1String("line-a") ? m_arguments.deviceA : m_arguments.deviceB) = value;
    } else if (name == QLatin1String("no-init")) {
        m_arguments.init = false;
    } else if (name == QLatin1String("period-ms")) {
        m_arguments.periodMs = integerIn(name, value, readperiodms::Minimum, readperiodms::Maximum);
    } else if (name == QLatin1String("speed")) {
        if (value == QLatin1String("1"))
            m_arguments.speed = TSessionPlayer::Speed::Normal;
        else if (value == QLatin1String("4"))
            m_arguments.speed = TSessionPlayer::Speed::Fourfold;
        else if (value == QLatin1String("max"))
            m_arguments.speed = TSessionPlayer::Speed::Fastest;
        else
            refuse(name, value, SpeedChoice);
    } else if (name == QLatin1String("count")) {
        const std::optional<int> number = wholeNumber(value);
        if (!number || *number < 1)
            refuse(name, value, PositiveCount);
        m_arguments.count = *number;
    } else if (name == QLatin1String("duration")) {
        const std::optional<double> seconds = decimalNumber(value);
        if (!seconds || *seconds * 1000.0 < 1.0 || *seconds > MostSeconds)
            refuse(name, value, PositiveSeconds);
        m_arguments.durationMs = std::llround(*seconds * 1000.0);
    } else if (name == QLatin1String("format")) {
        if (value == QLatin1String("csv"))
            m_arguments.format = TLineFormat::Csv;
        else if (value == QLatin1String("ndjson"))
            m_arguments.format = TLineFormat::Ndjson;
        else
            refuse(name, value, FormatChoice);
    } else if (name == QLatin1String("output")) {
        if (value.isEmpty())
            refuse(name, value, QStringLiteral("un fichier"));
        m_arguments.output = value;
    } else if (name == QLatin1String("udp")) {
        m_arguments.udp = parseUdpDestination(value);
    } else if (name == QLatin1String("track") || name == QLatin1String("no-track")) {
        m_arguments.track = name == QLatin1String("track");
    } else if (name == QLatin1String("agility")) {
        const std::optional<double> agility = decimalNumber(value);
        if (!agility || *agility < trackerlimits::MinAgility ||
            *agility > trackerlimits::MaxAgility)
            refuse(name, value,
                   DecimalRange.arg(frenchDecimal(trackerlimits::MinAgility),
                                    frenchDecimal(trackerlimits::MaxAgility)));
        m_arguments.agility = *agility;
    } else if (name == QLatin1String("baseline-mm")) {
        m_arguments.baselineMm = integerIn(name, value, baselinemm::Minimum, baselinemm::Maximum);
    } else if (name == QLatin1String("no-calibration")) {
        m_arguments.noCalibration = true;
    } else if (name == QLatin1String("points")) {
        if (value.isEmpty())
            refuse(name, value, QStringLiteral("un fichier"));
        m_arguments.points = value;
    }
}

} // namespace

TUdpDestination parseUdpDestination(const QString &text)
{
    QString host;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1String("]:"));
        if (close < 0)
            throw ECliUsage(BadDestination.arg(text));
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
        // Brackets hold an IPv6 address and nothing else.
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            throw ECliUsage(BadDestination.arg(text));
    } else {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        host = text.left(colon);
        port = text.mid(colon + 1);
        // An IPv6 address's own colons would hide where the port starts.
        if (colon < 0 || host.contains(QLatin1Char(':')))
            throw ECliUsage(BadDestination.arg(text));
    }
    const std::optional<int> number = wholeNumber(port);
    if (host.trimmed().isEmpty() || !number || *number < 1 ||
        *number > std::numeric_limits<quint16>::max())
        throw ECliUsage(BadDestination.arg(text));
    return {host, quint16(*number)};
}

TCliArguments parseCliArguments(const QStringList &arguments)
{
    TCliArguments parsed;
    TOptionReader reader(parsed);
    QStringList positional;
    QStringList readOnly;
    QStringList replayOnly;
    QStringList surveyOnly;
    QStringList notForSurvey;
    bool help = false;
    bool version = false;
    bool optionsOver = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (optionsOver || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsOver = true;
            continue;
        }
        if (argument == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--")))
            throw ECliUsage(UnknownOption.arg(argument));
        QString name = argument.mid(2);
        std::optional<QString> value;
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        const OptionRow *row = optionNamed(name);
        if (!row)
            throw ECliUsage(UnknownOption.arg(QStringLiteral("--") + name));
        const QString shown = QStringLiteral("--") + name;
        if (!row->takesValue && value)
            throw ECliUsage(NoValueTaken.arg(shown));
        if (row->takesValue && !value) {
            if (i + 1 >= arguments.size())
                throw ECliUsage(ValueMissing.arg(shown));
            value = arguments[++i];
        }
        if (row->scope == Scope::ReadOnly)
            readOnly << shown;
        else if (row->scope == Scope::ReplayOnly)
            replayOnly << shown;
        else if (row->scope == Scope::SurveyOnly)
            surveyOnly << shown;
        if (row->scope != Scope::AllThree && row->scope != Scope::SurveyOnly)
            notForSurvey << shown;
        if (name == QLatin1String("help"))
            help = true;
        else if (name == QLatin1String("version"))
            version = true;
        else
            reader.take(name, value.value_or(QString()));
    }

    // Asking for the help never fails: the rest is not looked at.
    if (help) {
        parsed.command = TCliCommand::Help;
        return parsed;
    }
    if (version) {
        parsed.command = TCliCommand::Version;
        return parsed;
    }
    if (positional.isEmpty())
        throw ECliUsage(NoCommand);
    const QString command = positional.takeFirst();
    if (command != QLatin1String("survey") && !surveyOnly.isEmpty())
        throw ECliUsage(SurveyOnlyOption.arg(surveyOnly.first()));
    if (command == QLatin1String("read")) {
        parsed.command = TCliCommand::Read;
        if (!replayOnly.isEmpty())
            throw ECliUsage(ReplayOnlyOption.arg(replayOnly.first()));
    } else if (command == QLatin1String("replay") || command == QLatin1String("survey")) {
        const bool survey = command == QLatin1String("survey");
        parsed.command = survey ? TCliCommand::Survey : TCliCommand::Replay;
        if (survey && !notForSurvey.isEmpty())
            throw ECliUsage(NotForSurvey.arg(notForSurvey.first()));
        if (!readOnly.isEmpty())
            throw ECliUsage(ReadOnlyOption.arg(readOnly.first()));
        if (positional.isEmpty())
            throw ECliUsage(NoSession.arg(command));
        parsed.session = positional.takeFirst();
    } else {
        throw ECliUsage(UnknownCommand.arg(command));
    }
    if (!positional.isEmpty())
        throw ECliUsage(ExtraArgument.arg(positional.first()));
    return parsed;
}

QString cliHelpText()
{
    return QStringLiteral(
        "Utilisation : orvela-cli read [options]\n"
        "              orvela-cli replay [options] SESSION\n"
        "              orvela-cli survey [--points FICHIER] [options] SESSION\n"
        "\n"
        "Lit la position de la cible sur les deux balises laser, sans fenêtre, et\n"
        "l'écrit une ligne par lecture sur la sortie standard.\n"
        "\n"
        "Commandes :\n"
        "  read      Ouvre les deux lignes des réglages, initialise les balises,\n"
        "            démarre leur balayage et lit la position à chaque période,\n"
        "            jusqu'à --count lectures, --duration secondes, SIGINT ou SIGTERM ;\n"
        "            arrête ensuite le balayage et ferme les lignes.\n"
        "  replay    Rejoue une session enregistrée par la fenêtre, sans ouvrir de ligne.\n"
        "  survey    Calcule les chiffres du relevé du terrain enregistré dans une session\n"
        "            (chaque « Mesurer le point » y est marqué) et les écrit en JSON :\n"
        "            ceux de la table et ceux de chaque point, comme l'export du relevé.\n"
        "\n"
        "Options :\n"
        "  -h, --help              Affiche cette aide.\n"
        "  --version               Affiche la version du programme.\n"
        "  --line-a PÉRIPHÉRIQUE   (read) Le périphérique de la balise A, au lieu de la\n"
        "                          ligne choisie dans les réglages.\n"
        "  --line-b PÉRIPHÉRIQUE   (read) Le périphérique de la balise B.\n"
        "  --no-init               (read) N'initialise pas les balises, ne démarre ni\n"
        "                          n'arrête leur balayage.\n"
        "  --period-ms MS          (read) La période de lecture, de 50 à 10000 ms ; par\n"
        "                          défaut celle des réglages.\n"
        "  --speed VITESSE         (replay) 1, 4 ou max (par défaut) : la vitesse de la\n"
        "                          session.\n"
        "  --points FICHIER        (survey) Les points du relevé, un fichier CSV x_mm,y_mm ;\n"
        "                          sans lui, les points que la session marque.\n"
        "  --count N               S'arrête après N lectures.\n"
        "  --duration SECONDES     S'arrête après ce temps (366 jours au plus).\n"
        "  --format FORMAT         csv (par défaut) : l'en-tête et les lignes du journal\n"
        "                          des positions ; ndjson : un objet JSON par ligne, celui\n"
        "                          de la diffusion.\n"
        "  --output FICHIER        Écrit les lignes (survey : le JSON) dans ce fichier,\n"
        "                          remplacé, au lieu de la sortie standard.\n"
        "  --udp HÔTE:PORT         Diffuse aussi chaque lecture en UDP ([IPv6]:PORT pour\n"
        "                          une adresse IPv6).\n"
        "  --track                 Suit la cible avec le filtre de suivi.\n"
        "  --no-track              Positions brutes, sans le filtre de suivi.\n"
        "  --agility M/S²          L'agilité du suivi, de 0,1 à 10 m/s².\n"
        "  --baseline-mm MM        La distance entre les balises, de 100 à 100000 mm.\n"
        "  --no-calibration        Place les positions sans l'étalonnage des réglages.\n"
        "\n"
        "Les options remplacent les réglages le temps de l'exécution, sans les modifier.\n"
        "La commande survey ne prend que --points, --output, --baseline-mm et\n"
        "--no-calibration.\n"
        "\n"
        "Codes de sortie : 0 terminé, 2 arguments incorrects, session ou fichier des\n"
        "points illisible, 3 une ligne a échoué, 4 aucune position de toute l'exécution\n"
        "(survey : aucun point marqué),\n"
        "5 les positions n'ont pas pu être écrites.\n");
}
