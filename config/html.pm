# The default writer of HTML output: one HTML file per document, named after
# the input file and the document's number, in the output folder. Every page
# is a block of its own; every text run stands absolutely where the page
# puts it. Lines, images and vectors are left out.
use strict;
use warnings;

BEGIN {
    vmr::Config::bootstrap('vmr::Config');
    vmr::Kernel::bootstrap('vmr::Kernel');
    vmr::Text::bootstrap('vmr::Text');
}

my ($folder, $base, $documents, $file) = ('', 'output', 0, undef);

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

sub initializeDoc {
    ++$documents;
    my $name = sprintf('%s%s_%d.html', $folder, $base, $documents);
    open($file, '>:raw', $name) or die "Unable to write $name: $!\n";
    print $file "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"iso-8859-1\">\n",
        "<title>", escape($base), "</title>\n</head>\n<body>\n";
    return 0;
}

sub getPresentationOrigin { return 1 }

sub initializePage {
    print $file "<div style=\"position:relative;min-height:11.7in;border-bottom:1px solid #ccc\">\n";
    return 0;
}

sub writeText {
    my $text = shift;
    my $value = $text->getText;
    return 0 unless defined $value && $value ne '';
    printf $file "<span style=\"position:absolute;left:%.3fin;top:%.3fin;white-space:pre\">%s</span>\n",
        $text->getXPos, $text->getYPos, escape($value);
    return 0;
}

sub writeLine { return 0 }
sub writeImage { return 0 }
sub writeVector { return 0 }
sub writeBarcode { return 0 }

sub finalizePage {
    print $file "</div>\n";
    return 0;
}

sub finalizeDoc {
    print $file "</body>\n</html>\n";
    close($file);
    return 0;
}

sub finalize { return 0 }

1;
