<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>CQtColourChooser</name>
    <message>
        <source>Colour</source>
        <translation>색</translation>
    </message>
</context>
<context>
    <name>CQtFileChooser</name>
    <message>
        <source>SHP Files (*.shp)</source>
        <translation>SHP 파일 (*.shp)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>모든 파일 (*.*)</translation>
    </message>
</context>
<context>
    <name>CVantrelDlg</name>
    <message>
        <source>CP949 (Korean)</source>
        <translation>CP949 (한국어)</translation>
    </message>
    <message>
        <source>GBK (Simplified Chinese)</source>
        <translation>GBK (중국어 간체)</translation>
    </message>
    <message>
        <source>Big5 (Traditional Chinese)</source>
        <translation>Big5 (중국어 번체)</translation>
    </message>
    <message>
        <source>Shift_JIS (Japanese)</source>
        <translation>Shift_JIS (일본어)</translation>
    </message>
    <message>
        <source>EUC-JP (Japanese)</source>
        <translation>EUC-JP (일본어)</translation>
    </message>
    <message>
        <source>Windows-1252 (Western)</source>
        <translation>Windows-1252 (서유럽어)</translation>
    </message>
    <message>
        <source>ISO-8859-15 (Western, euro)</source>
        <translation>ISO-8859-15 (서유럽어, 유로)</translation>
    </message>
    <message>
        <source>Windows-1250 (Central European)</source>
        <translation>Windows-1250 (중앙 유럽어)</translation>
    </message>
    <message>
        <source>ISO-8859-2 (Central European)</source>
        <translation>ISO-8859-2 (중앙 유럽어)</translation>
    </message>
    <message>
        <source>Windows-1251 (Cyrillic)</source>
        <translation>Windows-1251 (키릴 문자)</translation>
    </message>
    <message>
        <source>KOI8-R (Cyrillic)</source>
        <translation>KOI8-R (키릴 문자)</translation>
    </message>
    <message>
        <source>Windows-1253 (Greek)</source>
        <translation>Windows-1253 (그리스어)</translation>
    </message>
    <message>
        <source>Windows-1254 (Turkish)</source>
        <translation>Windows-1254 (터키어)</translation>
    </message>
    <message>
        <source>Windows-1255 (Hebrew)</source>
        <translation>Windows-1255 (히브리어)</translation>
    </message>
    <message>
        <source>Windows-1256 (Arabic)</source>
        <translation>Windows-1256 (아랍어)</translation>
    </message>
    <message>
        <source>Windows-1257 (Baltic)</source>
        <translation>Windows-1257 (발트어)</translation>
    </message>
    <message>
        <source>Windows-1258 (Vietnamese)</source>
        <translation>Windows-1258 (베트남어)</translation>
    </message>
    <message>
        <source>CP874 (Thai)</source>
        <translation>CP874 (태국어)</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>&amp;SHP File</source>
        <translation>SHP 파일(&amp;S)</translation>
    </message>
    <message>
        <source>Height &amp;Fileds</source>
        <translation>높이 필드(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;KML File</source>
        <translation>KML 파일(&amp;K)</translation>
    </message>
    <message>
        <source>Height &amp;Value</source>
        <translation>높이 값(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;x</source>
        <translation>x(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Name</source>
        <translation>이름(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Attributes</source>
        <translation>속성(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Encoding</source>
        <translation>인코딩(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Colour</source>
        <translation>색(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>기본값(&amp;D)</translation>
    </message>
    <message>
        <source>Colour &amp;by</source>
        <translation>색 기준(&amp;B)</translation>
    </message>
    <message>
        <source>C&amp;lasses</source>
        <translation>계급 수(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Tiles</source>
        <translation>타일(&amp;T)</translation>
    </message>
    <message>
        <source>Ti&amp;me</source>
        <translation>시간(&amp;M)</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(없음)</translation>
    </message>
    <message>
        <source>(automatic)</source>
        <translation>(자동)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>(default)</source>
        <translation>(기본값)</translation>
    </message>
    <message>
        <source>The factor %1 is read as %2. Convert anyway?</source>
        <translation>배율 %1은(는) %2(으)로 읽힙니다. 그래도 변환할까요?</translation>
    </message>
    <message>
        <source>The height %1 is read as %2. Convert anyway?</source>
        <translation>높이 %1은(는) %2(으)로 읽힙니다. 그래도 변환할까요?</translation>
    </message>
    <message>
        <source>Cancelling</source>
        <translation>취소하는 중</translation>
    </message>
    <message>
        <source>Reading %p%</source>
        <translation>읽는 중 %p%</translation>
    </message>
    <message>
        <source>Writing %p%</source>
        <translation>쓰는 중 %p%</translation>
    </message>
    <message>
        <source>Sorting %p%</source>
        <translation>정렬하는 중 %p%</translation>
    </message>
    <message>
        <source>the box is empty</source>
        <translation>입력란이 비어 있습니다</translation>
    </message>
    <message>
        <source>no field is chosen</source>
        <translation>선택한 필드가 없습니다</translation>
    </message>
</context>
<context>
    <name>CWarningBoxSink</name>
    <message>
        <source>Shp file is not found.</source>
        <translation>SHP 파일을 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>Shp file is not opened.</source>
        <translation>SHP 파일을 열 수 없습니다.</translation>
    </message>
    <message>
        <source>Shp type is not polygon.</source>
        <translation>SHP 형식이 폴리곤이 아닙니다.</translation>
    </message>
    <message>
        <source>Kml file is not accessed.</source>
        <translation>KML 파일에 접근할 수 없습니다.</translation>
    </message>
    <message>
        <source>Kml file is not written.</source>
        <translation>KML 파일을 쓰지 못했습니다.</translation>
    </message>
    <message>
        <source>Height field is not found.</source>
        <translation>높이 필드를 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>Prj file is not understood.</source>
        <translation>PRJ 파일을 해석할 수 없습니다.</translation>
    </message>
    <message>
        <source>Coordinates are not transformed.</source>
        <translation>좌표를 변환할 수 없습니다.</translation>
    </message>
    <message>
        <source>Height value is out of range.</source>
        <translation>높이 값이 범위를 벗어났습니다.</translation>
    </message>
    <message>
        <source>Encoding is not known.</source>
        <translation>알 수 없는 인코딩입니다.</translation>
    </message>
    <message>
        <source>Attribute field is not found.</source>
        <translation>속성 필드를 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>Colour is not understood.</source>
        <translation>색을 해석할 수 없습니다.</translation>
    </message>
    <message>
        <source>Conversion is cancelled.</source>
        <translation>변환이 취소되었습니다.</translation>
    </message>
    <message>
        <source>Memory is not enough.</source>
        <translation>메모리가 부족합니다.</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>완료</translation>
    </message>
</context>
</TS>
