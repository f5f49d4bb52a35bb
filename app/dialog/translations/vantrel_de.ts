<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CQtColourChooser</name>
    <message>
        <source>Colour</source>
        <translation>Farbe</translation>
    </message>
</context>
<context>
    <name>CQtFileChooser</name>
    <message>
        <source>SHP Files (*.shp)</source>
        <translation>SHP-Dateien (*.shp)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
</context>
<context>
    <name>CVantrelDlg</name>
    <message>
        <source>CP949 (Korean)</source>
        <translation>CP949 (Koreanisch)</translation>
    </message>
    <message>
        <source>GBK (Simplified Chinese)</source>
        <translation>GBK (vereinfachtes Chinesisch)</translation>
    </message>
    <message>
        <source>Big5 (Traditional Chinese)</source>
        <translation>Big5 (traditionelles Chinesisch)</translation>
    </message>
    <message>
        <source>Shift_JIS (Japanese)</source>
        <translation>Shift_JIS (Japanisch)</translation>
    </message>
    <message>
        <source>EUC-JP (Japanese)</source>
        <translation>EUC-JP (Japanisch)</translation>
    </message>
    <message>
        <source>Windows-1252 (Western)</source>
        <translation>Windows-1252 (westeuropäisch)</translation>
    </message>
    <message>
        <source>ISO-8859-15 (Western, euro)</source>
        <translation>ISO-8859-15 (westeuropäisch, Euro)</translation>
    </message>
    <message>
        <source>Windows-1250 (Central European)</source>
        <translation>Windows-1250 (mitteleuropäisch)</translation>
    </message>
    <message>
        <source>ISO-8859-2 (Central European)</source>
        <translation>ISO-8859-2 (mitteleuropäisch)</translation>
    </message>
    <message>
        <source>Windows-1251 (Cyrillic)</source>
        <translation>Windows-1251 (kyrillisch)</translation>
    </message>
    <message>
        <source>KOI8-R (Cyrillic)</source>
        <translation>KOI8-R (kyrillisch)</translation>
    </message>
    <message>
        <source>Windows-1253 (Greek)</source>
        <translation>Windows-1253 (griechisch)</translation>
    </message>
    <message>
        <source>Windows-1254 (Turkish)</source>
        <translation>Windows-1254 (türkisch)</translation>
    </message>
    <message>
        <source>Windows-1255 (Hebrew)</source>
        <translation>Windows-1255 (hebräisch)</translation>
    </message>
    <message>
        <source>Windows-1256 (Arabic)</source>
        <translation>Windows-1256 (arabisch)</translation>
    </message>
    <message>
        <source>Windows-1257 (Baltic)</source>
        <translation>Windows-1257 (baltisch)</translation>
    </message>
    <message>
        <source>Windows-1258 (Vietnamese)</source>
        <translation>Windows-1258 (vietnamesisch)</translation>
    </message>
    <message>
        <source>CP874 (Thai)</source>
        <translation>CP874 (thailändisch)</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>Nutzen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;SHP File</source>
        <translation>&amp;SHP-Datei</translation>
    </message>
    <message>
        <source>Height &amp;Fileds</source>
        <translation>Höhen&amp;felder</translation>
    </message>
    <message>
        <source>&amp;KML File</source>
        <translation>&amp;KML-Datei</translation>
    </message>
    <message>
        <source>Height &amp;Value</source>
        <translation>Höhen&amp;wert</translation>
    </message>
    <message>
        <source>&amp;x</source>
        <translation>&amp;x</translation>
    </message>
    <message>
        <source>&amp;Name</source>
        <translation>&amp;Name</translation>
    </message>
    <message>
        <source>&amp;Attributes</source>
        <translation>&amp;Attribute</translation>
    </message>
    <message>
        <source>&amp;Encoding</source>
        <translation>&amp;Zeichensatz</translation>
    </message>
    <message>
        <source>&amp;Colour</source>
        <translation>Fa&amp;rbe</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>Stan&amp;dard</translation>
    </message>
    <message>
        <source>Colour &amp;by</source>
        <translation>Farbe na&amp;ch</translation>
    </message>
    <message>
        <source>C&amp;lasses</source>
        <translation>K&amp;lassen</translation>
    </message>
    <message>
        <source>&amp;Tiles</source>
        <translation>Kac&amp;heln</translation>
    </message>
    <message>
        <source>Ti&amp;me</source>
        <translation>Zei&amp;t</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keins)</translation>
    </message>
    <message>
        <source>(automatic)</source>
        <translation>(automatisch)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>(default)</source>
        <translation>(Standard)</translation>
    </message>
    <message>
        <source>The factor %1 is read as %2. Convert anyway?</source>
        <translation>Der Faktor %1 wird als %2 gelesen. Trotzdem umwandeln?</translation>
    </message>
    <message>
        <source>The height %1 is read as %2. Convert anyway?</source>
        <translation>Die Höhe %1 wird als %2 gelesen. Trotzdem umwandeln?</translation>
    </message>
    <message>
        <source>Cancelling</source>
        <translation>Wird abgebrochen</translation>
    </message>
    <message>
        <source>Reading %p%</source>
        <translation>Lesen %p%</translation>
    </message>
    <message>
        <source>Writing %p%</source>
        <translation>Schreiben %p%</translation>
    </message>
    <message>
        <source>Sorting %p%</source>
        <translation>Sortieren %p%</translation>
    </message>
    <message>
        <source>the box is empty</source>
        <translation>das Feld ist leer</translation>
    </message>
    <message>
        <source>no field is chosen</source>
        <translation>kein Feld ist gewählt</translation>
    </message>
</context>
<context>
    <name>CWarningBoxSink</name>
    <message>
        <source>Shp file is not found.</source>
        <translation>SHP-Datei wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Shp file is not opened.</source>
        <translation>SHP-Datei wurde nicht geöffnet.</translation>
    </message>
    <message>
        <source>Shp type is not polygon.</source>
        <translation>SHP-Typ ist nicht Polygon.</translation>
    </message>
    <message>
        <source>Kml file is not accessed.</source>
        <translation>Auf die KML-Datei kann nicht zugegriffen werden.</translation>
    </message>
    <message>
        <source>Kml file is not written.</source>
        <translation>KML-Datei wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>Height field is not found.</source>
        <translation>Höhenfeld wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Prj file is not understood.</source>
        <translation>PRJ-Datei wird nicht verstanden.</translation>
    </message>
    <message>
        <source>Coordinates are not transformed.</source>
        <translation>Koordinaten werden nicht umgerechnet.</translation>
    </message>
    <message>
        <source>Height value is out of range.</source>
        <translation>Höhenwert liegt außerhalb des Bereichs.</translation>
    </message>
    <message>
        <source>Encoding is not known.</source>
        <translation>Zeichensatz ist nicht bekannt.</translation>
    </message>
    <message>
        <source>Attribute field is not found.</source>
        <translation>Attributfeld wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Colour is not understood.</source>
        <translation>Farbe wird nicht verstanden.</translation>
    </message>
    <message>
        <source>Conversion is cancelled.</source>
        <translation>Umwandlung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Memory is not enough.</source>
        <translation>Der Speicher reicht nicht aus.</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Abgeschlossen</translation>
    </message>
</context>
</TS>
