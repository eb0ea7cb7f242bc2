#include "resources/Strings.h"

#include <algorithm>
#include <iterator>

namespace ravelin {

namespace {

struct Resource {
    int id;
    const char* text;
};

// Sorted by id. French and English forms of a text sit under neighbouring
// ids.
constexpr Resource kStrings[] = {
    {101, "&A propos..."},
    {102, "&About..."},
    {2113, "DAT Files\n*.dat\nAll Files\n*.*\n"},
    {2114, "Fichiers DAT\n*.dat\nTout fichier\n*.*\n"},
    {2115, "Ajouter des flux VidéoCD DAT à convertir"},
    {2116, "Add VideoCD DAT files to convert"},
    {2119, "Annuler"},
    {2120, "Cancel"},
    {2121, "VidéoCD DAT vers MPEG-1 (%1%)"},
    {2122, "VideoCD DAT to MPEG-1 (%1%)"},
    {2123, "Fichiers convertis : %1\nTemps : %2 s."},
    {2124, "Converted files : %1\nDelay : %2 s."},
    {2125, "Ravelin (%1%)"},
    {2135, "Conversion annulée."},
    {2136, "Process canceled."},
    {2137, "Conversion échouée."},
    {2138, "Process failed."},
    {2140, "Choix du répertoire de destination"},
    {2141, "Destination path choice"},
    {2142, "Conversion terminée."},
    {2143, "Conversion passed."},
    {2146, "Voulez-vous écraser ce fichier?"},
    {2147, "Do you want to overwrite this file?"},
    {2148, "Espace disque insuffisant.\n\nVoulez_vous sélectionner un autre répertoire de "
           "destination?"},
    {2149, "Disc full.\n\nSelect another destination path?"},
    {2150, "Choisissez d'abord un format de sortie."},
    {2151, "Choose an output format first."},
    {2152, "Impossible d'aller dans le répertoire %1 : %2"},
    {2153, "Cannot change to the folder %1: %2"},

    {2200, "Usage : ravelin-cli [-f system|audio|video|both|mkv|mp4] [-o RÉP] [-y | -n] [-t "
           "N|NOM[,...]]\n"
           "                    [--retry-time S] [--chapters] [--split] [-j N] SOURCE...\n"
           "        ravelin-cli --join [-f mkv|mp4] [-o RÉP] [-y | -n] DISQUE...\n"
           "        ravelin-cli --list [--json] SOURCE...\n"
           "        ravelin-cli --check [-t N|NOM[,...]] [--retry-time S] SOURCE...\n"
           "Convertit des pistes de Vidéo CD et de Super Vidéo CD en MPEG : fichiers DAT,\n"
           "images de disque (%1) et lecteurs\n"
           "de CD.\n"
           "  -f FORMAT    system (.mpg, par défaut), audio (.abs), video (.vbs), both,\n"
           "               mkv ou mp4 (un film : les flux copiés, avec chapitres ; une image\n"
           "               fixe en .png)\n"
           "  -o RÉP       répertoire des fichiers de sortie (par défaut : le répertoire "
           "courant)\n"
           "  -y           écraser les fichiers existants sans demander\n"
           "  -n           garder les fichiers existants sans demander\n"
           "  -j N         convertir N sources à la fois (par défaut 1 ; 0 : une par cœur)\n"
           "  -t N|NOM[,...]  seulement ces pistes (par numéro ou nom) ou éléments (par nom)\n"
           "               de chaque disque (voir --list)\n"
           "  --chapters   à côté de chaque piste, ses chapitres pour ffmpeg (.ffmeta)\n"
           "  --split      aussi chaque piste coupée à ses points d'entrée (-01.mpg ...)\n"
           "  --join       toutes les pistes des disques en un film (mkv par défaut), les\n"
           "               disques d'un même album dans l'ordre de leurs volumes\n"
           "  --list       afficher le disque, ses pistes, éléments, points d'entrée, menus\n"
           "  --json       avec --list : un document JSON\n"
           "  --check      lire chaque secteur des pistes MPEG et des éléments et vérifier\n"
           "               leurs EDC et en-têtes\n"
           "  --retry-time S\n"
           "               secondes passées au plus par disque à relire les secteurs illisibles\n"
           "               (par défaut 180)\n"
           "  --help       afficher ce texte\n"
           "  --version    afficher la version\n"},
    {2201, "Usage: ravelin-cli [-f system|audio|video|both|mkv|mp4] [-o DIR] [-y | -n] [-t "
           "N|NAME[,...]]\n"
           "                   [--retry-time S] [--chapters] [--split] [-j N] SOURCE...\n"
           "       ravelin-cli --join [-f mkv|mp4] [-o DIR] [-y | -n] DISC...\n"
           "       ravelin-cli --list [--json] SOURCE...\n"
           "       ravelin-cli --check [-t N|NAME[,...]] [--retry-time S] SOURCE...\n"
           "Converts Video CD and Super Video CD tracks to MPEG: DAT files, disc images\n"
           "(%1) and CD drives.\n"
           "  -f FORMAT    system (.mpg, the default), audio (.abs), video (.vbs), both,\n"
           "               mkv or mp4 (a film: the streams copied, with chapters; a still\n"
           "               as .png)\n"
           "  -o DIR       folder of the outputs (default: the current folder)\n"
           "  -y           overwrite existing outputs without asking\n"
           "  -n           keep existing outputs without asking\n"
           "  -j N         convert N sources at once (default 1; 0: one per core)\n"
           "  -t N|NAME[,...]  only these tracks (by number or name) or items (by name)\n"
           "               of each disc (see --list)\n"
           "  --chapters   beside each track, its chapters for ffmpeg (.ffmeta)\n"
           "  --split      also each track cut at its entry points (-01.mpg ...)\n"
           "  --join       all the discs' tracks as one film (mkv unless -f mp4), the discs\n"
           "               of one album in the order of their volumes\n"
           "  --list       show each disc, its tracks, items, entry points and menus\n"
           "  --json       with --list: as one JSON document\n"
           "  --check      read every sector of the MPEG tracks and segment items and check\n"
           "               their EDCs and headers\n"
           "  --retry-time S\n"
           "               seconds a disc may spend at most trying unreadable sectors again\n"
           "               (default 180)\n"
           "  --help       show this text\n"
           "  --version    show the version\n"},
    {2202, "%1 : pas un fichier DAT, ignoré"},
    {2203, "%1: not a DAT file, passed over"},
    {2204, "%1 : espace disque insuffisant dans %2, ignoré"},
    {2205, "%1: not enough free space in %2, passed over"},
    {2206, "%1 : existe déjà, conservé"},
    {2207, "%1: exists, kept"},
    {2208, "%1 : %2 (erreur %3)"},
    {2209, "%1: %2 (error %3)"},
    {2210, "%1 : %2% (total %3%)"},
    {2211, "%1: %2% (run %3%)"},
    {2212, "Espace disque insuffisant dans %1."},
    {2213, "Disc full: not enough free space in %1."},
    {2214, "%1 : n'est pas un répertoire"},
    {2215, "%1: not a folder"},
    {2216, "%1 : existe déjà, conservé (pas de terminal pour demander ; utilisez -y ou -n)"},
    {2217, "%1: exists, kept (no terminal to ask; use -y or -n)"},
    {2218, "%1 : %2 (o/N) "},
    {2219, "%1: %2 (y/N) "},

    {2230, "impossible d'ouvrir le fichier"},
    {2231, "cannot open the file"},
    {2232, "impossible de créer un fichier de sortie"},
    {2233, "cannot create an output file"},
    {2234, "pas un fichier RIFF"},
    {2235, "not a RIFF file"},
    {2236, "mémoire insuffisante"},
    {2237, "out of memory"},
    {2238, "erreur de lecture du fichier"},
    {2239, "cannot read the file"},
    {2240, "flux endommagé ou erreur d'écriture"},
    {2241, "damaged stream or write error"},
    {2242, "erreur inconnue"},
    {2243, "unknown error"},
    {2244, "impossible d'ouvrir le fichier : %1"},
    {2245, "cannot open the file: %1"},
    {2246, "impossible de lire le fichier : %1"},
    {2247, "cannot read the file: %1"},
    {2248, "impossible de créer %1 : %2"},
    {2249, "cannot create %1: %2"},
    {2250, "impossible d'écrire %1 : %2"},
    {2251, "cannot write %1: %2"},
    {2252, "%1 est le fichier source"},
    {2253, "%1 is the source file"},
    {2254, "%1 n'est pas un fichier ordinaire"},
    {2255, "%1 is not a regular file"},
    {2256, "%1 : aucun secteur MPEG trouvé, rien n'a été écrit"},
    {2257, "%1: no MPEG sectors found, nothing written"},
    {2258, "format inconnu « %1 »"},
    {2259, "unknown format '%1'"},
    {2260, "-y et -n ensemble"},
    {2261, "-y and -n together"},
    {2262, "aucune SOURCE donnée"},
    {2263, "no SOURCE given"},
    {2264, "option inconnue « %1 »"},
    {2265, "unknown option '%1'"},
    {2266, "l'option %1 demande un argument"},
    {2267, "option %1 needs an argument"},
    {2268, "%1 : n'existe pas"},
    {2269, "%1: does not exist"},
    {2270, "aucun secteur de la piste n'a pu être lu"},
    {2271, "not one sector of the track could be read"},
    {2272, "%1 : %2 secteurs illisibles ignorés, piste %3, secteurs %4"},
    {2273, "%1: %2 unreadable sectors passed over, track %3, sectors %4"},
    {2274, "%1 (disque %2, à %3)"},
    {2275, "%1 (disc %2, at %3)"},
    {2276, " et %1 autres"},
    {2277, " and %1 more"},
    {2278, "Images de disque\n%1\n"},
    {2279, "Disc images\n%1\n"},
    {2280, "Piste\nNom\nType\nSecteurs\nDurée"},
    {2281, "Track\nName\nKind\nSectors\nDuration"},
    {2282, "Vidéo CD\nSuper Vidéo CD\n-"},
    {2283, "Video CD\nSuper Video CD\n-"},
    {2284, "liste de pistes invalide « %1 »"},
    {2285, "bad track list '%1'"},
    {2286, "%1 : pas de piste MPEG ni d'élément %2"},
    {2287, "%1: no MPEG track or item %2"},

    {2400, "%1 : n'existe pas"},
    {2401, "%1: does not exist"},
    {2402, "%1 : est un répertoire, pas une source"},
    {2403, "%1: is a folder, not a source"},
    {2404, "%1 : est un périphérique qui n'est pas un lecteur de disque"},
    {2405, "%1: is a device that is not a disc drive"},
    {2406, "%1 : n'est pas un fichier ordinaire (tube ou socket)"},
    {2407, "%1: is not a regular file (a pipe or a socket)"},
    {2408, "%1 : ni un fichier DAT (pas d'en-tête RIFF) ni une image de disque"},
    {2409, "%1: neither a DAT file (no RIFF header) nor a disc image"},
    {2410, "Non ajouté :"},
    {2411, "Not added:"},
    {2412, "Conversion incomplète."},
    {2413, "Conversion incomplete."},
    {2414, "#\nNom\nPiste\nType\nSecteurs\nDurée"},
    {2415, "#\nName\nTrack\nKind\nSectors\nPlay time"},
    {2416, "Éléments de segment"},
    {2417, "Segment items"},
    {2418, "#\nNom\nType\nSecteurs\nDurée"},
    {2419, "#\nName\nKind\nSectors\nPlay time"},
    {2420, "Points d'entrée"},
    {2421, "Entry points"},
    {2422, "Piste\n#\nSecteur\nTemps"},
    {2423, "Track\n#\nSector\nTime"},
    {2424, "%1, album « %2 », volume %3 sur %4, %5"},
    {2425, "%1, album \"%2\", volume %3 of %4, %5"},
    {2426, "audio seul\nimage fixe\nimage haute résolution\nanimation\ninconnu"},
    {2427, "audio only\nstill\nhigh-resolution still\nmotion\nunknown"},
    {2428, "--json va avec --list"},
    {2429, "--json goes with --list"},
    {2430, "%1\net\n%2\nécriraient tous deux %3 : rien n'a été converti."},
    {2431, "%1\nand\n%2\nwould both write %3: nothing was converted."},
    {2432, "%3 : serait écrit à la fois par %1 et par %2 ; rien n'a été converti"},
    {2433, "%3: would be written by both %1 and %2; nothing converted"},
    {2434, "%1 : boucle de liens symboliques"},
    {2435, "%1: a loop of symbolic links"},

    {2600, "Sorties incomplètes : %1, où %2 secteurs illisibles manquent."},
    {2601, "Outputs with gaps: %1, where %2 unreadable sectors are missing."},
    {2602, "durée de reprise invalide « %1 » (des secondes, de 0 à 86400)"},
    {2603, "bad retry time '%1' (seconds, 0 to 86400)"},
    {2604, "%1 : piste %2, secteur %3 (disque %4, à %5) : illisible"},
    {2605, "%1: track %2, sector %3 (disc %4, at %5): unreadable"},
    {2606, "%1 : piste %2, secteur %3 (disque %4, à %5) : l'EDC ne correspond pas"},
    {2607, "%1: track %2, sector %3 (disc %4, at %5): EDC does not match"},
    {2608, "%1 : %2 secteurs lus, %3 EDC comparés, %4 illisibles, %5 EDC faux"},
    {2609, "%1: %2 sectors read, %3 EDCs compared, %4 unreadable, %5 wrong EDCs"},
    {2610, "Vérification interrompue."},
    {2611, "Check interrupted."},
    {2612, "%1 : la somme SHA-1 des données que l'image enregistre correspond"},
    {2613, "%1: the SHA-1 of the data that the image records matches"},
    {2614, "%1 : la somme SHA-1 des données que l'image enregistre ne correspond pas (%2 blocs "
           "illisibles)"},
    {2615, "%1: the SHA-1 of the data that the image records does not match (%2 hunks "
           "unreadable)"},
    {2616, "nombre de conversions invalide « %1 » (de 0 à 256 ; 0 : une par cœur)"},
    {2617, "bad number of conversions '%1' (0 to 256; 0: one per core)"},
    {2640, "Sans flux audio, rien n'a été écrit : %1."},
    {2641, "No audio stream, nothing written: %1."},
    {2642, "Sans flux vidéo, rien n'a été écrit : %1."},
    {2643, "No video stream, nothing written: %1."},
    {2644, "Sans flux audio ni vidéo, rien n'a été écrit : %1."},
    {2645, "No audio or video stream, nothing written: %1."},
    {2660, "%1 : piste %2, secteur %3 (disque %4, à %5) : copies du sous-en-tête différentes, "
           "réparé par l'EDC"},
    {2661, "%1: track %2, sector %3 (disc %4, at %5): subheader copies disagree, mended by the "
           "EDC"},
    {2662, "%1 : piste %2, secteur %3 (disque %4, à %5) : copies du sous-en-tête différentes, "
           "rien ne prouve laquelle est juste, secteur sauté"},
    {2663, "%1: track %2, sector %3 (disc %4, at %5): subheader copies disagree, nothing proves "
           "which is right, sector passed over"},
    {2664, "%1 : piste %2, secteur %3 (disque %4, à %5) : l'en-tête dit autre chose que Forme 2, "
           "réparé par l'EDC"},
    {2665, "%1: track %2, sector %3 (disc %4, at %5): header says not Form 2, mended by the EDC"},
    {2666, "%1 : piste %2, secteur %3 (disque %4, à %5) : l'en-tête dit autre chose que Forme 2, "
           "rien ne le répare, secteur sauté"},
    {2667, "%1: track %2, sector %3 (disc %4, at %5): header says not Form 2, nothing proves it "
           "mended, sector passed over"},
    {2668, "%1 : %2 secteurs lus, %3 EDC comparés, %4 illisibles, %5 EDC faux, %6 en-têtes "
           "fautifs (%7 réparés)"},
    {2669, "%1: %2 sectors read, %3 EDCs compared, %4 unreadable, %5 wrong EDCs, %6 damaged "
           "headers (%7 mended)"},
    {2700, "Commande de lecture (%1)\nListe %1\nliste %1\n (pas un départ)\nlecture de %1\n"
           "sélection sur %1\nfin\n%1 commandes\n%1 fois\nsans fin\nun choix attend sa fin\n"
           "durée %1\npuis attente : %1\npause aux marques : %1\nprécédent\n"
           "suivant\nretour\npar défaut\naprès %1\n%1 s\nrien\n%2 entrée %1\n"
           "le choix de l'entrée en cours\nle choix de l'entrée en cours, sans touches "
           "numériques\naucune liste (en %1)\ndisque suivant %1, avec %2\narrêt\n"
           "élément %1 (réservé)\n%1 : %2\n%1 : les mêmes listes\nentrée %1"},
    {2701, "Playback control (%1)\nList %1\nlist %1\n (not a start)\nplay %1\n"
           "selection over %1\nend\n%1 commands\n%1 times\nfor ever\n"
           "a choice waits for its end\nplay time %1\nthen wait %1\npause %1 where marked\n"
           "previous\nnext\nreturn\ndefault\nafter %1\n%1 s\nnothing\n%2 entry %1\n"
           "the choice of the entry playing\nthe choice of the entry playing, no number keys\n"
           "no list (at %1)\nnext disc %1, showing %2\nstop\nitem %1 (reserved)\n"
           "%1: %2\n%1: the same lists\nentry %1"},
    {2800, "--join écrit un film : -f mkv ou -f mp4"},
    {2801, "--join writes a film: -f mkv or -f mp4"},
    {2802, "--join écrit chaque piste et ses chapitres : pas de -t, --chapters ni --split"},
    {2803, "--join writes every track and its chapters: no -t, --chapters or --split"},
};

// Library error codes and the French ids of their meanings.
struct ErrorMeaning {
    unsigned code;
    int frenchId;
};
constexpr ErrorMeaning kErrorMeanings[] = {
    {258, kIdsErrOpen},   {260, kIdsErrCreate}, {264, kIdsErrNotRiff},
    {513, kIdsErrMemory}, {514, kIdsErrRead},   {769, kIdsErrStream},
};

// The lookup is a binary search: a text put out of order would be found by
// no id, silently.
constexpr bool IdsAscend() {
    for (std::size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    return true;
}
static_assert(IdsAscend(), "the string table's ids must ascend");

// The English filters sit one id below the French ones.
constexpr int kIdsFiltersEnglish = 2113;

} // namespace

std::string_view ResourceString(int id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const Resource& r, int value) { return r.id < value; });
    if (it == std::end(kStrings) || it->id != id)
        return {};
    return it->text;
}

int StringIdFor(int frenchId, int language) {
    if (language != kLanguageEnglish || frenchId == kIdsMinimizedTitle)
        return frenchId;
    if (frenchId == kIdsFilters)
        return kIdsFiltersEnglish;
    return frenchId + 1;
}

std::string LoadString(int frenchId, int language) {
    return std::string(ResourceString(StringIdFor(frenchId, language)));
}

std::string FormatString(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
            std::size_t n = std::size_t(format[i + 1] - '1');
            if (n < args.size()) {
                out += *(args.begin() + n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string FormatString1(std::string_view format, std::string_view arg1) {
    return FormatString(format, {arg1});
}

std::string FormatString2(std::string_view format, std::string_view arg1, std::string_view arg2) {
    return FormatString(format, {arg1, arg2});
}

std::string ErrorCodeMeaning(unsigned code, int language) {
    for (const ErrorMeaning& e : kErrorMeanings)
        if (e.code == code)
            return LoadString(e.frenchId, language);
    return LoadString(kIdsErrUnknown, language);
}

} // namespace ravelin
