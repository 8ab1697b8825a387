# The default writer of HTML output: one HTML file per document, named after
# the input file and the document's number, in the output folder. Every page
# is a block of its own; every text run stands absolutely where the page
# puts it. Lines, images and vectors are left out.
use strict;
use warnings;

BEGIN {
    vmr::Config::bootstrap('vmr::Config');
    vmr::Kernel::bootstrap('vmr::Kernel');
    vmr::Document::bootstrap('vmr::Document');
    vmr::Text::bootstrap('vmr::Text');
}

my ($folder, $base, $documents, $file, $name) = ('', 'output', 0, undef, '');

sub escape {
    my $text = shift;
    $text =~ s/&/&amp;/g;
    $text =~ s/</&lt;/g;
    $text =~ s/>/&gt;/g;
    $text =~ s/"/&quot;/g;
    return $text;
}

sub initialize {
    my ($config, $kernel) = @_;
    # Positions come in inches, which a style sheet takes as they are.
    $config->setAttribute('ScriptUnitBase', 'inch');
    $folder = $config->getOutputFilePath // '';
    $folder .= '/' if $folder ne '' && $folder !~ m{/\z};
    my $spool = $kernel->getSpoolFilename // 'output';
    ($base = $spool) =~ s{.*/}{};
    $base =~ s/\.[^.]*\z//;
    return 0;
}

# Every write is checked: a full disk or a closed file ends the run with its
# message, and the run then removes the files it wrote.
sub out {
    print $file @_ or fail();
}

# The file is closed before the run ends, so nothing is left to flush.
sub fail {
    my $why = "$!";
    close($file);
    undef $file;
    die "Unable to write $name: $why\n";
}

sub initializeDoc {
    my $document = shift;
    ++$documents;
    $name = sprintf('%s%s_%d.html', $folder, $base, $documents);
    # Texts come as Unicode characters: the file holds them in UTF-8, as
    # its head says.
    open($file, '>:encoding(UTF-8)', $name) or die "Unable to write $name: $!\n";
    # The document's output is this file: the run names it, and removes it
    # when the run fails.
    $document->setOutputFilename($name);
    out("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n",
        "<title>", escape($base), "</title>\n</head>\n<body>\n");
    return 0;
}

sub getPresentationOrigin { return 1 }

sub initializePage {
    out("<div style=\"position:relative;min-height:11.7in;border-bottom:1px solid #ccc\">\n");
    return 0;
}

sub writeText {
    my $text = shift;
    my $value = $text->getText;
    return 0 unless defined $value && $value ne '';
    out(sprintf("<span style=\"position:absolute;left:%.3fin;top:%.3fin;white-space:pre\">%s</span>\n",
        $text->getXPos, $text->getYPos, escape($value)));
    return 0;
}

sub writeLine { return 0 }
sub writeImage { return 0 }
sub writeVector { return 0 }
sub writeBarcode { return 0 }

sub finalizePage {
    out("</div>\n");
    return 0;
}

sub finalizeDoc {
    out("</body>\n</html>\n");
    close($file) or do { my $why = "$!"; undef $file; die "Unable to write $name: $why\n" };
    undef $file;
    return 0;
}

sub finalize { return 0 }

1;
