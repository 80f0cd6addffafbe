// The live page in Debian's chromium at a phone's width, against the real program and the
// simulated charger: the simulator's values show and move on, the end of a charge is said,
// the title changes and the phone is asked to vibrate. Saves a screenshot.
//   LIVE_URL=... LIVE_CLOCK=... node live_page.js SCREENSHOT.png
'use strict';
const fs = require('fs');
const puppeteer = require('puppeteer-core');

const url = process.env.LIVE_URL;
const screenshot = process.argv[2];

function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--headless=new', '--autoplay-policy=no-user-gesture-required'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    // What the page asks of the phone, counted.
    await page.evaluateOnNewDocument(() => {
      window.vibrations = [];
      navigator.vibrate = (pattern) => window.vibrations.push(pattern) > 0;
      window.tones = 0;
      const create = AudioContext.prototype.createOscillator;
      AudioContext.prototype.createOscillator = function () {
        window.tones++;
        return create.call(this);
      };
    });
    await page.goto(url, { waitUntil: 'domcontentloaded' });

    const read = () =>
      page.evaluate(() => ({
        frames: Number(document.getElementById('frames').textContent),
        cards: [...document.querySelectorAll('.channel')].map((c) => ({
          label: c.querySelector('.label').textContent,
          v: c.querySelector('.v').textContent,
          ma: c.querySelector('.ma').textContent,
          mah: c.querySelector('.mah').textContent,
          picture: c.querySelector('.state').getAttribute('src'),
          heading: c.querySelector('dt').textContent,
        })),
        port: document.getElementById('port').textContent,
        title: document.title,
        done: document.getElementById('done').hidden ? '' : document.getElementById('done').textContent,
      }));

    // Four channels from the simulator, labelled and with the string table's headings.
    await page.waitForFunction(() => document.querySelectorAll('.channel').length === 4 &&
      Number(document.getElementById('frames').textContent) > 0, { timeout: 30000 });
    await page.waitForFunction(() => /^1\.\d{3}$/.test(document.querySelector('#ch0 .v').textContent),
      { timeout: 30000 });
    let shown = await read();
    if (shown.cards.map((c) => c.label).join() !== '通道 1,通道 2,通道 3,通道 4') fail('labels: ' + JSON.stringify(shown.cards));
    if (shown.cards[0].heading !== '电压 (V)') fail('the heading is not the string table\'s: ' + shown.cards[0].heading);
    if (shown.cards[0].picture !== 'charging.jpg') fail('channel 1 does not show charging');
    if (!shown.port.includes('正在接收')) fail('port state: ' + shown.port);
    const volts = Number(shown.cards[0].v);
    const milliamps = Number(shown.cards[0].ma);
    if (!(volts > 1.0 && volts < 1.9 && milliamps > 20 && milliamps < 5000)) fail('implausible channel 1: ' + JSON.stringify(shown.cards[0]));

    // The values move on within two seconds of new frames.
    const before = shown;
    const start = Date.now();
    await page.waitForFunction((frames, mah) => Number(document.getElementById('frames').textContent) > frames &&
      document.querySelector('#ch0 .mah').textContent !== mah, { timeout: 2000 }, before.frames, before.cards[0].mah)
      .catch(() => fail('no new values within 2 s'));
    console.log(`values moved on after ${Date.now() - start} ms`);

    // The page counts as touched: the beep may play.
    await page.tap('body');
    // Channel 1 has charged for "70 s" by the program's clock; the simulator ends its charge.
    fs.writeFileSync(process.env.LIVE_CLOCK, '+70\n');
    await page.waitForFunction(() => !document.getElementById('done').hidden, { timeout: 90000 })
      .catch(() => fail('the end of the charge did not show'));
    shown = await read();
    if (!/^通道 1 充电完成：\d+ mAh, \d+:\d\d$/.test(shown.done)) fail('done text: ' + shown.done);
    if (!shown.title.startsWith('通道 1 充电完成')) fail('title: ' + shown.title);
    if (shown.cards[0].picture !== 'idle.jpg') fail('channel 1 still shows charging');
    const asked = await page.evaluate(() => ({ vibrations: window.vibrations.length, tones: window.tones }));
    if (asked.vibrations !== 1 || asked.tones !== 1) fail('vibrate and beep once each: ' + JSON.stringify(asked));

    // The chart the program drew, in the page, and drawn again within its 10 s.
    const drawn = await page.$eval('#chart', (img) => img.getAttribute('src'));
    if (!/^chart\.png\?v=\d+$/.test(drawn || '')) fail('no chart picture: ' + drawn);
    await page.waitForFunction((before) => {
      const img = document.getElementById('chart');
      return img.getAttribute('src') !== before && img.complete && img.naturalWidth > 300;
    }, { timeout: 15000 }, drawn).catch(() => fail('the chart picture was not drawn again'));
    await page.evaluate(() => window.scrollTo(0, 0));
    if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
  } finally {
    await browser.close();
  }
}

main().catch((e) => fail(e.stack || String(e)));
