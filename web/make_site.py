#!/usr/bin/env python3
"""Writes the page and the files built with it into the site folder.

    make_site.py SITE PAGE STYLE INLINE LOADER MODULE WORKER VERSION FILE...

- index.html: PAGE with its style (STYLE, in place of its <link rel="stylesheet">), each script of
  INLINE (paths joined by commas) and emscripten's LOADER (in place of <script src="vellorin.js">)
  inline, so that the page is one trip over the network and everything in it runs as soon as it
  is parsed; the content policy allows each by its hash. The loader keeps a first line that asks
  the browser to compile all its functions at once (nearly all run as the page starts) instead of
  one by one at their first call.
- the module: emscripten's MODULE, inline as the page's last script, so that the page is the one
  trip over the network a first visit makes, served or opened from a folder: a string with each
  byte b as the character b + 1 (mod 256), which gzip compresses nearly as well as the module
  itself (base64 would add a fifth), handed to vellorinModuleArrived (boot.js).
- sw.js: WORKER with its version and its list of FILEs (paths within SITE, the files a visit
  needs), named for a hash over them all, so every new build has a new worker.
Each file is written beside its place first, then renamed into place.
"""
import base64
import hashlib
import os
import re
import sys


def write(path, data):
    partial = path + '.partial'
    with open(partial, 'wb') as f:
        f.write(data)
    os.replace(partial, path)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


# Comments are for whoever reads the source; the page carries the code alone.
def code_only(script, keep=''):
    """The script without its comment lines, `keep` first."""
    return '\n' + keep + '\n'.join(line for line in script.splitlines() if not line.lstrip().startswith('//')) + '\n'


def style_only(style):
    """The style without its comments and blank lines."""
    text = re.sub(r'/\*.*?\*/', '', style, flags=re.S)
    return '\n' + '\n'.join(line for line in text.splitlines() if line.strip()) + '\n'


# The characters a string in a script of the page cannot hold as they are: the quote, the escape,
# the line ends (the page's parser also turns CR into LF), NUL (which it replaces) and '<' (which
# could end the script or open a comment in it).
ESCAPES = {0: '\\x00', 10: '\\n', 13: '\\r', 0x27: "\\'", 0x5c: '\\\\', 0x3c: '\\x3c'}


def module_text(wasm):
    """The module as the body of a JavaScript string: byte b as the character b + 1 (mod 256), so
    that the module's most common byte, 0, is a plain character."""
    return ''.join(ESCAPES.get(c, chr(c)) for c in ((b + 1) & 255 for b in wasm))


def inline(page, tag, element, code, directive):
    """The page with `tag` replaced by `element` holding `code`, allowed by its hash in the content
    policy's `directive`."""
    digest = base64.b64encode(hashlib.sha256(code.encode('utf-8')).digest()).decode('ascii')
    policy = "%s 'self'" % directive
    if page.count(tag) != 1 or page.count(policy) != 1 or ('</' + element) in code:
        sys.exit('make_site.py: the page needs one %s and one %s, the code no </%s' % (tag, policy, element))
    page = page.replace(tag, '<%s>%s</%s>' % (element, code, element))
    return page.replace(policy, "%s 'sha256-%s'" % (policy, digest))


def inline_script(page, name, code):
    return inline(page, '<script src="%s"></script>' % name, 'script', code, 'script-src')


def main(site, page, style, scripts, loader, module, worker, version, files):
    text = read(page).decode('utf-8')
    text = inline(text, '<link rel="stylesheet" href="%s">' % os.path.basename(style), 'style',
                  style_only(read(style).decode('utf-8')), 'style-src')
    for path in scripts.split(','):
        text = inline_script(text, os.path.basename(path), code_only(read(path).decode('utf-8')))
    text = inline_script(text, 'vellorin.js', code_only(read(loader).decode('utf-8'), '//# allFunctionsCalledOnLoad\n'))
    text = inline_script(text, 'vellorin-module.js', "vellorinModuleArrived('%s');\n" % module_text(read(module)))
    write(os.path.join(site, 'index.html'), text.encode('utf-8'))
    build = hashlib.sha256()
    for name in sorted(files):
        build.update(name.encode('utf-8') + b'\0' + hashlib.sha256(read(os.path.join(site, name))).digest())
    text = read(worker).decode('utf-8')
    text = text.replace('@VERSION@', version).replace('@BUILD@', build.hexdigest()[:16])
    text = text.replace('@FILES@', ', '.join("'%s'" % name for name in files))
    if re.search(r'@[A-Z]+@', text):
        sys.exit('make_site.py: the worker has a placeholder left')
    write(os.path.join(site, 'sw.js'), text.encode('utf-8'))


if __name__ == '__main__':
    if len(sys.argv) < 10:
        sys.exit(__doc__)
    main(*sys.argv[1:9], sys.argv[9:])
