// Each language highlighter in the editor, on a sample of its language with
// the main window's colours (the keyword-list highlighter with the script
// editor's settings).
#include <QObject>

#include "tests/gallery/code_editor.hpp"
#include "tests/gallery/gallery.hpp"
#include "viewers/text/code_edit.hpp"
#include "viewers/text/highlighters/general_highlighter.hpp"
#include "viewers/text/highlighters/viewer_highlighters.hpp"
#include "viewers/text/highlighter.hpp"

namespace quarno {
namespace {

// An editor showing `sample` with the main window's highlighter of that
// language; the highlighters live as children of the editor.
std::unique_ptr<QWidget> LanguageEditor(const char* language, const char* sample) {
  // Ownership runs from the editor through owner to the highlighters, so they all go when the
  // caller drops the returned editor.
  auto edit = FixedPitchEditor();
  auto* owner = new QObject(edit.get());
  CreateViewerHighlighters(owner);
  for (QObject* child : owner->children()) {
    // The cast gives null for children of another class, which are skipped. Without a matching
    // name no highlighter is set here, and the picture is still made with no error.
    auto* h = qobject_cast<TCodeCustomHighlighter*>(child);
    if (h && h->LanguageName() == language) edit->SetHighlighter(h);
  }
  edit->SetText(sample);
  edit->Model().Gutter().SetShowLineNumbers(true);
  edit->resize(520, 220);
  return edit;
}

// A comment that starts on the directive's line and a macro continued with a backslash both carry
// over a line end. The asm block closes on its own line, before the printf.
QUARNO_GALLERY_SHOT("TCodeCppHighlighter-sample", [] {
  return LanguageEditor("C++",
                        "#include <stdio.h> /* a comment in\n"
                        "   a directive */\n"
                        "#define TWICE(x) \\\n"
                        "  ((x) * 2)\n"
                        "int main(void) {\n"
                        "  asm { mov ax, 0x1F }\n"
                        "  printf(\"%d\\n\", TWICE(21)); // 42\n"
                        "}\n");
});

// The first end after asm closes the asm part, and the next one the procedure. In 'It''s'#13 the
// doubled quote stays inside the string, and #13 follows it as a character code.
QUARNO_GALLERY_SHOT("TCodePasHighlighter-sample", [] {
  return LanguageEditor("ObjectPascal",
                        "unit Sample; { a comment }\n"
                        "type TItem = class\n"
                        "  property Name: string read FName write SetName;\n"
                        "end;\n"
                        "procedure Run; (* runs\n"
                        "  it *)\n"
                        "begin\n"
                        "  asm mov eax, 1 end;\n"
                        "  Total := $1F + 1.5; S := 'It''s'#13;\n"
                        "end;\n");
});

// The C++ escapes leave a backslash and a quote in the sample, so its string runs on past the
// inner quotes to the last one before the semicolon.
QUARNO_GALLERY_SHOT("TCodeJavaHighlighter-sample", [] {
  return LanguageEditor("Java",
                        "/** Documentation\n"
                        " * over two lines */\n"
                        "public class Sample {\n"
                        "  @Override public int hashCode() {\n"
                        "    return count >>>= 2; // shift\n"
                        "  }\n"
                        "  String s = \"a \\\"quote\\\"\"; long n = 0xFFL;\n"
                        "}\n");
});

// The comment closes in mid-line, so window.alert(n) after it is code again.
QUARNO_GALLERY_SHOT("TCodeJScriptHighlighter-sample", [] {
  return LanguageEditor("Javascript",
                        "// browser names count as keywords\n"
                        "function show(text) {\n"
                        "  var n = Math.round(1.5e3);\n"
                        "  document.write('<b>' + text + \"</b>\");\n"
                        "  /* an open comment\n"
                        "     on a second line */ window.alert(n);\n"
                        "}\n");
});

// The # here starts a colour value, and 12px and 2em join a number to its unit.
QUARNO_GALLERY_SHOT("TCodeCssHighlighter-sample", [] {
  return LanguageEditor("Cascading Stylesheets",
                        "/* page layout */\n"
                        "body { font-family: Arial; color: #336699; }\n"
                        "p.note { margin-left: 12px; background: url('n.png'); }\n"
                        "h1 { font-size: 2em; text-align: center; }\n");
});

// The values are a whole number, a fraction, and text in both kinds of quotes.
QUARNO_GALLERY_SHOT("TCodeIniHighlighter-sample", [] {
  return LanguageEditor("INI files",
                        "; settings\n"
                        "[Window]\n"
                        "Left=120\n"
                        "Caption=\"Main window\"\n"
                        "Ratio=1.5\n"
                        "[Paths]\n"
                        "Temp='/tmp'\n");
});

// The comment opened after $text ends on the next line, just before echo. $name_1 stands inside a
// string between escaped quotes, which do not end it.
QUARNO_GALLERY_SHOT("TCodePHPHighlighter-sample", [] {
  return LanguageEditor("PHP",
                        "<?php # a comment\n"
                        "function greet($name_1) {\n"
                        "  $text = \"Hello \\\"$name_1\\\"\"; /* spans\n"
                        "  lines */ echo $text . 'done';\n"
                        "  return @count($list) <<= 2;\n"
                        "}\n");
});

// In 'x' x 3 the first x is string text and the second the repetition operator. The doubled
// backslash in the C++ literal reaches the sample as a single one before the n.
QUARNO_GALLERY_SHOT("TCodePerlHighlighter-sample", [] {
  return LanguageEditor("Perl",
                        "#!/usr/bin/perl\n"
                        "use strict;\n"
                        "my @list = (1..10);\n"
                        "foreach my $item (@list) {\n"
                        "  print \"$item\\n\" if $item ne $_ and $^W;\n"
                        "}\n"
                        "print $ARGV[0] . 'x' x 3;\n");
});

// Inside the string each doubled quote stands for one quote, so the string ends just before the
// colon. The # signs enclose a date.
QUARNO_GALLERY_SHOT("TCodeVBHighlighter-sample", [] {
  return LanguageEditor("Visual Basic",
                        "' a module\n"
                        "Option Explicit\n"
                        "Private Sub Form_Load()\n"
                        "  Dim s As String, d As Date\n"
                        "  s = \"Say \"\"hi\"\"\": d = #1/1/2000#\n"
                        "  If Len(s) <> 0 Then MsgBox s & 1.5E3\n"
                        "End Sub\n");
});

// Both comment forms appear, the apostrophe and the word Rem. The last line holds a whole loop,
// its statements parted by colons.
QUARNO_GALLERY_SHOT("TCodeVBScriptHighlighter-sample", [] {
  return LanguageEditor("MS VBScript",
                        "' a script\n"
                        "Dim fso, n\n"
                        "Rem an old-style note\n"
                        "Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
                        "For n = 1 To 10: MsgBox n: Next\n");
});

// The inner end closes Button1 and the outer one Form1. The caption joins a quoted part to the
// character code #13.
QUARNO_GALLERY_SHOT("TCodeDfmHighlighter-sample", [] {
  return LanguageEditor("Form definitions",
                        "object Form1: TForm1\n"
                        "  Left = 192\n"
                        "  Caption = 'It''s a form'#13\n"
                        "  Color = $00FF8800 { a comment }\n"
                        "  object Button1: TButton\n"
                        "    Top = 8\n"
                        "  end\n"
                        "end\n");
});

QUARNO_GALLERY_SHOT("TCodeGeneralHighlighter-script", [] {
  auto edit = FixedPitchEditor();
  // The editor is the parent, so it deletes the highlighter. The settings go in before
  // SetHighlighter and SetText, so the text meets a highlighter that is already set up.
  auto* h = new TCodeGeneralHighlighter(edit.get());
  ApplyScriptEditorSettings(*h);
  edit->SetHighlighter(h);
  edit->SetText("{ back up and mail the archive }\n"
                "OPEN \"%ARCHIVE%\"\n"
                "ADD \"/home/me/docs\" /* every file */\n"
                "PASSWORD \"secret\"\n"
                "EMAIL \"me@example.org\"\n"
                "CLOSE\n");
  edit->Model().Gutter().SetShowLineNumbers(true);
  edit->resize(520, 150);
  return std::unique_ptr<QWidget>(std::move(edit));
});

}  // namespace
}  // namespace quarno
