/*
 * Supplies the glossary window's fixed term list and looks up definitions in glossary.doc.
 * FindGlossaryEntry reads the whole file on each call and walks its lines to the first header
 * whose text, from the sixth character on, begins with the term. It then gathers trimmed lines
 * until one starts with "Case". LookupGlossary wraps that search and turns its result into the
 * text the window shows: the definition, a not-found message, or why the file cannot be read.
 */
#include "glossary.h"

#include <QFileInfo>

#include "library/product_text.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"

// The list is built once, on the first call, and shared after that. Each term is searched for
// exactly as written here: every character counts, trailing blanks included, and only letter case
// is ignored. A term that differs by one character from its header in glossary.doc finds nothing.
// The window shows the terms in this list's order.
const QStringList& GlossaryTerms() {
  static const QStringList terms = {
      QStringLiteral("Altocumulus Castellanus"),
      QStringLiteral("Advection"),
      QStringLiteral("Air-mass Thunderstorm"),
      QStringLiteral("Anvil"),
      QStringLiteral("Anomalous Propagation"),
      QStringLiteral("Arcus Cloud"),
      QStringLiteral("Backing Winds"),
      QStringLiteral("Baroclinic Zone"),
      QStringLiteral("Blizzard Warning"),
      QStringLiteral("Blowing Snow Advisory"),
      QStringLiteral("Boundary Layer"),
      QStringLiteral("Bow Echo"),
      QStringLiteral("Bubble High"),
      QStringLiteral("Bulk Richardson Number (BRN)"),
      QStringLiteral("Bounded Weak Echo Region (BWER)"),
      QStringLiteral("Cap (or Capping Inversion)"),
      QStringLiteral("Convective Available Potential Energy (CAPE)"),
      QStringLiteral("Cell"),
      QStringLiteral("Convection Inhibition (CIN)"),
      QStringLiteral("Cold-air Funnel"),
      QStringLiteral("Cold Pool"),
      QStringLiteral("Condensation Funnel"),
      QStringLiteral("Convection"),
      QStringLiteral("Convective Outlook"),
      QStringLiteral("Covective Temperature"),
      QStringLiteral("Cumulonimbus Cloud"),
      QStringLiteral("Cumulus Cloud"),
      QStringLiteral("dBZ"),
      QStringLiteral("Debris Cloud"),
      QStringLiteral("Delta T"),
      QStringLiteral("Dense Fog Advisory"),
      QStringLiteral("Derecho"),
      QStringLiteral("Dew Point"),
      QStringLiteral("Directional Shear"),
      QStringLiteral("Diurnal"),
      QStringLiteral("Doppler Radar"),
      QStringLiteral("Downburst"),
      QStringLiteral("Dry Adiabat"),
      QStringLiteral("Dry Line"),
      QStringLiteral("Dry Line Bulge"),
      QStringLiteral("Dry Microburst"),
      QStringLiteral("Dry Punch"),
      QStringLiteral("Dry Slot"),
      QStringLiteral("Dust Devil"),
      QStringLiteral("Dust Plume"),
      QStringLiteral("Dust Whirl"),
      QStringLiteral("Elevated Convection"),
      QStringLiteral("Energy Helicity Index (EHI)"),
      QStringLiteral("Entrance Region (of a Jet Stream)"),
      QStringLiteral("Equilibrium Level (EL)"),
      QStringLiteral("Equivalent Potential Temperature"),
      QStringLiteral("Exit Region (of a Jet Stream)"),
      QStringLiteral("Flanking Line"),
      QStringLiteral("Flash Flood Watch"),
      QStringLiteral("Flood and River Statements"),
      QStringLiteral("Flood Warning"),
      QStringLiteral("Foward Flank Downdraft (FFD)"),
      QStringLiteral("Freezing Rain/Drizzle Advisory"),
      QStringLiteral("Frost/Freeze Warning"),
      QStringLiteral("Fujita Scale"),
      QStringLiteral("Funnel Cloud"),
      QStringLiteral("Ground Clutter"),
      QStringLiteral("Gust Front"),
      QStringLiteral("Gustnado"),
      QStringLiteral("Heavy Snow Warning"),
      QStringLiteral("Helicity"),
      QStringLiteral("High Risk (of Severe Thunderstorms)"),
      QStringLiteral("High Wind Warning"),
      QStringLiteral("Hodograph"),
      QStringLiteral("Hook Echo"),
      QStringLiteral("High Precipitation (HP) Supercell"),
      QStringLiteral("Humidity"),
      QStringLiteral("Hurricane Warning"),
      QStringLiteral("Hurricane Watch"),
      QStringLiteral("Ice Storm Warning"),
      QStringLiteral("Inflow Bands "),
      QStringLiteral("Inflow Notch"),
      QStringLiteral("Insolation"),
      QStringLiteral("Instability"),
      QStringLiteral("Inversion"),
      QStringLiteral("Isentropic Lift"),
      QStringLiteral("Isentropic Surface"),
      QStringLiteral("Isobar"),
      QStringLiteral("Isodrosotherm"),
      QStringLiteral("Isohyet"),
      QStringLiteral("Isopleth"),
      QStringLiteral("Isotach"),
      QStringLiteral("Isotherm"),
      QStringLiteral("Jet Max (Speed Max, Jet Streak)"),
      QStringLiteral("Jet Stream"),
      QStringLiteral("Lapse Rate"),
      QStringLiteral("Left Front Quadrant (or Left Exit Region)"),
      QStringLiteral("Left Mover"),
      QStringLiteral("Line Echo Wave Pattern (LEWP)"),
      QStringLiteral("Lifted Index (LI)"),
      QStringLiteral("Low-level Jet (LLJ)"),
      QStringLiteral("Low Precipitation (LP) Supercell"),
      QStringLiteral("Local Storm Report (LSR)"),
      QStringLiteral("Mammatus Cloud"),
      QStringLiteral("Mesoscale Convective Complex (MCC)"),
      QStringLiteral("Mesoscale Convective System (MCS)"),
      QStringLiteral("Mesocyclone"),
      QStringLiteral("Mesohigh"),
      QStringLiteral("Mesolow"),
      QStringLiteral("Mesonet"),
      QStringLiteral("Mesoscale"),
      QStringLiteral("Microburst"),
      QStringLiteral("Moderate Risk (of Severe Thunderstorms)"),
      QStringLiteral("Multiple-vortex Tornado"),
      QStringLiteral("NWS"),
      QStringLiteral("Orographic Lift"),
      QStringLiteral("Outflow Boundary"),
      QStringLiteral("Overhang"),
      QStringLiteral("Overrunning"),
      QStringLiteral("Overshooting Top"),
      QStringLiteral("Potential Temperature"),
      QStringLiteral("Psuedo-Cold Front"),
      QStringLiteral("Pseudo-Warm Front"),
      QStringLiteral("Pulse Storm"),
      QStringLiteral("Radial Velocity"),
      QStringLiteral("Rain-free Base"),
      QStringLiteral("Rear Flank Downdraft (RFD)"),
      QStringLiteral("Reflectivity"),
      QStringLiteral("Relative Humidity"),
      QStringLiteral("Right Front Quadrant (or Right Entrance Region)"),
      QStringLiteral("Right Mover"),
      QStringLiteral("Roll Cloud"),
      QStringLiteral("Severe Thunderstorm"),
      QStringLiteral("Severe Thunderstorm Warning"),
      QStringLiteral("Severe Thunderstorm Watch"),
      QStringLiteral("Severe Weather Statement"),
      QStringLiteral("Severe Weather Threat Index (SWEAT)"),
      QStringLiteral("Shear"),
      QStringLiteral("Shelf Cloud"),
      QStringLiteral("Short-Fuse Warning"),
      QStringLiteral("Shortwave (trough)"),
      QStringLiteral("Skew-T/Log-P Diagram"),
      QStringLiteral("Slight Risk (of Severe Thunderstorms)"),
      QStringLiteral("Snow Advisory"),
      QStringLiteral("Sounding"),
      QStringLiteral("Storm Prediction Center (SPC)"),
      QStringLiteral("Special Weather Statement"),
      QStringLiteral("Speed Shear"),
      QStringLiteral("Splitting Storm"),
      QStringLiteral("Squall Line"),
      QStringLiteral("Straight-line Winds"),
      QStringLiteral("Stratiform"),
      QStringLiteral("Stratocumulus Cloud"),
      QStringLiteral("Stratus Cloud"),
      QStringLiteral("Subsidence"),
      QStringLiteral("Supercell"),
      QStringLiteral("Surface-based Convection"),
      QStringLiteral("Thermodynamic Chart"),
      QStringLiteral("Theta-E"),
      QStringLiteral("Theta-E Ridge"),
      QStringLiteral("Tornado"),
      QStringLiteral("Tornado Warning"),
      QStringLiteral("Tornado Watch"),
      QStringLiteral("Total-Totals Index"),
      QStringLiteral("Tornado Vortex Signature (TVS)"),
      QStringLiteral("Tropical Storm Warning"),
      QStringLiteral("Tropical Storm Watch"),
      QStringLiteral("Updraft"),
      QStringLiteral("Updraft Base"),
      QStringLiteral("Upslope Flow"),
      QStringLiteral("Urban and Small Stream Flood Advisory"),
      QStringLiteral("Velocity Azimuthal Display (VAD)"),
      QStringLiteral("Vertically Integrated Liquid (VIL)"),
      QStringLiteral("Video Integrator and Processor (VIP)"),
      QStringLiteral("Virga"),
      QStringLiteral("V Notch"),
      QStringLiteral("Vorticity"),
      QStringLiteral("VAD Wind Profile (VWP)"),
      QStringLiteral("Wall Cloud"),
      QStringLiteral("Watch"),
      QStringLiteral("Warning"),
      QStringLiteral("Water Spout"),
      QStringLiteral("Weak Echo Region (WER)"),
      QStringLiteral("Wet Microburst"),
      QStringLiteral("Wind Advisory"),
      QStringLiteral("Wind Chill Advisory"),
      QStringLiteral("Winter Storm Warning"),
      QStringLiteral("Winter Storm Watch"),
      QStringLiteral("Winter Weather Advisory"),
  };
  // The reference stays valid for the whole run.
  return terms;
}

// The path is resolved against the program folder on each call.
QString GlossaryFile() { return platform::programPath(QStringLiteral("glossary.doc")); }

GlossaryMatch FindGlossaryEntry(const QString& term, const QString& file) {
  GlossaryMatch match;
  platform::ReadFailure failure = platform::ReadFailure::None;
  // The read is capped at platform::kReadCap and reports what kind of failure occurred.
  const std::optional<QByteArray> bytes = platform::readWholeFile(file, platform::kReadCap, &failure);
  if (!bytes) {
    // A missing file simply counts as not found; any other failure is recorded so that the caller
    // can say why.
    if (failure != platform::ReadFailure::Missing) match.unreadable = platform::readFailureText(failure);
    return match;
  }
  LatinLines lines(*bytes);
  // next reads one line into its argument and returns false once no line is left.
  auto next = [&lines](QString& line) { return lines.Next(line); };
  // The header: the first test is made on the empty line before the file's first.
  QString line;
  int number = 0;
  // line starts empty, so the first test compares an empty string: for any non-empty term it fails
  // and the first line is read. An empty term matches at once, giving headerLine 0 and an empty
  // header. Example: for "Anvil", the line "  12 ANVIL: ..." matches, since mid(5, 5) is "ANVIL".
  // A line shorter than six characters never matches a non-empty term.
  while (line.mid(5, term.size()).compare(term, Qt::CaseInsensitive) != 0) {
    if (!next(line)) return match;
    // number counts the lines read, so the file's first line is 1.
    ++number;
  }
  match.headerLine = number;
  // The header fields are filled as soon as the header is found. A not-found result may therefore
  // still carry them, when the file ends before a "Case" line.
  match.header = line;
  QString definition;
  if (!next(line)) return match;
  // Each line is trimmed before the test, so a "Case" line indented with blanks still ends the
  // definition. The test is case-sensitive, so a line starting with "case" does not end it.
  line = line.trimmed();
  while (!line.startsWith(QLatin1String("Case"))) {
    // Lines are joined directly, with no blank or line break between them.
    definition += line;
    if (!next(line)) return match;
    line = line.trimmed();
  }
  // A "Case" line directly after the header gives a found entry with an empty definition.
  match.found = true;
  match.definition = definition;
  return match;
}

QString LookupGlossary(const QString& term, const QString& file) {
  const GlossaryMatch match = FindGlossaryEntry(term, file);
  if (!match.unreadable.isEmpty())
    return QFileInfo(file).fileName() + QStringLiteral(" cannot be read (") + match.unreadable + QLatin1Char(')');
  // A readable file without the entry and a missing file give the same message.
  return match.found ? match.definition : QStringLiteral("Cannot find definition in glossary");
}
