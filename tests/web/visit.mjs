// How soon the page shows its first picture, for scripts/bench.sh --web. Usage:
//   node visit.mjs SITE FLOOR [ROUNDS]   (default 3 rounds)
// SITE (build-web/site) is served by Debian's nginx on 127.0.0.1, compressed as a static host
// serves it (gzip, and the precompressed .gz files beside the originals where there are any). Each
// round opens the page in a fresh browser context (no cache, no service worker) as a Pixel 5 with
// the CPU slowed 4 times, unthrottled and then on DevTools' slow 4G, and comes back to it (the
// service worker now has the site) on slow 4G and offline; then, for comparison, the floor page
// (FLOOR, build-web/floor) on a first visit on both networks. Prints a line per visit:
//   visit round N network NET kind first|return|floor first_ms F drawn_ms D longest_ms L long_tasks K bytes B
// first_ms: navigation to the first picture: the GL has done the first frame's commands (a fence
// after them has passed, asked every millisecond); drawn_ms: navigation to the end of the page's
// first frame, when the page has handed it to the GL; longest_ms and long_tasks: the main thread's
// tasks over 50 ms up to 3 s after the first frame; bytes: what came over the network.
import path from 'node:path';
import { KnownDevices, PredefinedNetworkConditions } from 'puppeteer-core';
import { launch, TIMEOUT } from './browser.mjs';
import { startNginx } from './nginx.mjs';

const site = path.resolve(process.argv[2] || 'build-web/site');
const floor = path.resolve(process.argv[3] || 'build-web/floor');
const rounds = Number(process.argv[4] || 3);
const SLOW = PredefinedNetworkConditions['Slow 4G'];
const OFFLINE = { offline: true, download: 0, upload: 0, latency: 0 };
const UNTHROTTLED = { offline: false, download: -1, upload: -1, latency: 0 };

// The page as a Pixel 5 at 4x CPU on `network`; the service worker, once there, on it too.
async function visit(context, url, network) {
  const page = await context.newPage();
  await page.emulate(KnownDevices['Pixel 5']);
  await page.emulateCPUThrottling(4);
  await page.emulateNetworkConditions(network);
  const cdp = await page.createCDPSession();
  let bytes = 0;
  await cdp.send('Network.enable');
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  for (const target of context.targets().filter((t) => t.type() === 'service_worker')) {
    const worker = await target.createCDPSession();
    await worker.send('Network.emulateNetworkConditions', { offline: !!network.offline, latency: network.latency,
                                                            downloadThroughput: network.download, uploadThroughput: network.upload });
  }
  await page.evaluateOnNewDocument(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push(e.duration);
    }).observe({ type: 'longtask', buffered: true });
    // At the first animation frame after the page's first: a fence after the first frame's
    // commands (this callback runs before the page's own in that frame), and when it has passed.
    const watch = () => {
      if (!window.vellorinStatus || window.vellorinStatus.frames < 1) return requestAnimationFrame(watch);
      const gl = document.getElementById('canvas').getContext('webgl2');
      const fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
      gl.flush();
      const passed = () => {
        if (gl.getSyncParameter(fence, gl.SYNC_STATUS) !== gl.SIGNALED) return setTimeout(passed, 1);
        window.firstPicture = performance.now();
        gl.deleteSync(fence);
      };
      return passed();
    };
    requestAnimationFrame(watch);
  });
  await page.goto(url, { timeout: TIMEOUT, waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.firstPicture, { timeout: TIMEOUT, polling: 50 });
  const first = await page.evaluate(() => new Promise((resolve) => {
    const drawn = window.vellorinStatus.firstFrame;
    setTimeout(() => resolve({ at: window.firstPicture, drawn, long: window.longTasks }), Math.max(0, drawn + 3000 - performance.now()));
  }));
  return { page, first, bytes: () => bytes };
}

// The service worker has every file of the site in its cache.
const siteCached = (page) => page.evaluate(async () => {
  await navigator.serviceWorker.ready;
  for (let k = 0; k < 600; ++k) {
    const keys = await caches.keys();
    for (const key of keys) if ((await (await caches.open(key)).keys()).length > 0 && navigator.serviceWorker.controller) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
});

const print = (round, network, kind, v) => {
  const longest = Math.max(0, ...v.first.long);
  console.log(`visit round ${round} network ${network} kind ${kind} first_ms ${v.first.at.toFixed(0)}`
    + ` drawn_ms ${v.first.drawn.toFixed(0)} longest_ms ${longest.toFixed(0)} long_tasks ${v.first.long.length} bytes ${v.bytes()}`);
};

const server = await startNginx(site);
const floorServer = await startNginx(floor);
const browser = await launch();
try {
  // A phone's browser is running when the learner opens the page: a visit to the floor page first,
  // not counted, so that no round measures the browser's own start (its GPU process).
  const warm = await browser.createBrowserContext();
  await (await visit(warm, floorServer.url, UNTHROTTLED)).page.close();
  await warm.close();
  for (let round = 1; round <= rounds; ++round) {
    for (const [name, network] of [['none', null], ['slow4g', SLOW]]) {
      const context = await browser.createBrowserContext();
      const v = await visit(context, server.url, network || UNTHROTTLED);
      print(round, name, 'first', v);
      if (name === 'slow4g') {
        if (!(await siteCached(v.page))) throw new Error('the service worker never had the site');
        await v.page.close();
        const again = await visit(context, server.url, SLOW);
        print(round, 'slow4g', 'return', again);
        await again.page.close();
        const offline = await visit(context, server.url, OFFLINE);
        print(round, 'offline', 'return', offline);
      }
      await context.close();
    }
    for (const [name, network] of [['none', null], ['slow4g', SLOW]]) {
      const context = await browser.createBrowserContext();
      print(round, name, 'floor', await visit(context, floorServer.url, network || UNTHROTTLED));
      await context.close();
    }
  }
} finally {
  await browser.closeAndClean();
  await server.stop();
  await floorServer.stop();
}
