// A static file server for the game's page, on 127.0.0.1 only: the page, its script, the WebAssembly and
// the data file, with their content types. Answers gzip to a browser that accepts it (compressed once per
// file and kept), and lets the browser keep what it fetched (Cache-Control), so a second visit loads from
// the browser's cache as a returning player's would. The page is cross-origin isolated (everything it loads
// is its own), which gives performance.now() its fine resolution.
//
//   node tests/web/serve.mjs DIR [PORT]     # PORT 0 (the default) picks a free port
//
// Prints "serving DIR at http://127.0.0.1:PORT/" once it listens. Used by scripts/web.sh
// and by the browser tests (startServer).
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};
// Looked for again on every start: the page, and the service worker that says which version is current.
const FRESH = new Set(['.html', '.webmanifest']);

// `answer(path, res)`, when given, is asked first about each request (path: the address's path, "/index.html");
// it may wait (a test holding a file back), and it answers the request itself when it returns true.
export async function startServer(dir, port = 0, { answer } = {}) {
  const root = resolve(dir);
  const gzipped = new Map(); // path -> {mtimeMs, body}
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      let rel = decodeURIComponent(url.pathname);
      if (answer && await answer(rel, res)) return;
      if (rel.endsWith('/')) rel += 'index.html';
      const path = normalize(join(root, rel));
      if (path !== root && !path.startsWith(root + sep)) {
        res.writeHead(403).end();
        return;
      }
      const info = await stat(path).catch(() => null);
      if (!info || !info.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const headers = {
        'Content-Type': TYPES[extname(path)] || 'application/octet-stream',
        'Cache-Control': FRESH.has(extname(path)) || path.endsWith(`${sep}sw.js`) ? 'no-cache' : 'max-age=3600',
        'Last-Modified': info.mtime.toUTCString(),
        // An isolated page: the browser's clock then has its fine resolution for the frame times.
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
      };
      if (req.headers['if-modified-since'] &&
          Math.floor(info.mtimeMs / 1000) <= Date.parse(req.headers['if-modified-since']) / 1000) {
        res.writeHead(304, headers).end();
        return;
      }
      let body;
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        let cached = gzipped.get(path);
        if (!cached || cached.mtimeMs !== info.mtimeMs) {
          cached = { mtimeMs: info.mtimeMs, body: gzipSync(await readFile(path), { level: 6 }) };
          gzipped.set(path, cached);
        }
        body = cached.body;
        headers['Content-Encoding'] = 'gzip';
      } else {
        body = await readFile(path);
      }
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch (err) {
      res.writeHead(500, { 'Content-Type': 'text/plain' }).end(String(err));
    }
  });
  await new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', ok);
  });
  const address = server.address();
  return { server, url: `http://127.0.0.1:${address.port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2];
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const port = Number(process.argv[3] || 0);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`serve.mjs: bad port ${process.argv[3]}`);
    process.exit(2);
  }
  startServer(dir, port).then(({ url }) => {
    console.log(`serving ${resolve(dir)} at ${url}`);
  }, (err) => {
    console.error(`serve.mjs: ${err.message}`);
    process.exit(1);
  });
}
